// The scripted player: the game's window seen as its 240 x 180 canvas, keys
// typed into it, the moment play begins caught on screen, a chart played by
// the clock (the game's own, or a song of the player's), and the screens the game
// shows recognised by the sprite sheet's pictures, the results read back
// glyph by glyph.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/image.h"
#include "harness/sheet.h"
#include "harness/x_session.h"
#include "state/note.h"

namespace e2e {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

inline constexpr int canvasWidth = 240;
inline constexpr int canvasHeight = 180;
inline constexpr Rgb clearColour{162, 183, 99};

// The text colours the screens use.
inline constexpr Rgb textColour{107, 94, 94};
inline constexpr Rgb perfectColour{109, 226, 109};
inline constexpr Rgb goodColour{215, 213, 101};
inline constexpr Rgb badColour{227, 106, 106};
inline constexpr Rgb missColour{200, 200, 200};

// The slide from the title into play, and the song's end in song time.
inline constexpr double enterPlaySeconds = 0.55;
inline constexpr double songEndSeconds = 101.2425625;
inline constexpr double leavePlaySeconds = 0.55;

// Where the whole-factor rule puts the canvas in a window of the given size.
struct Placement {
  Rect area;
  int scale = 0;
};
Placement canvasPlacement(int windowWidth, int windowHeight);

// The pictures of the sprite sheet in the checkout, cut by the game's own rectangles.
struct GamePictures {
  SpriteSheet sheet;
  BitmapFont font;
  Sprite titlePicture;
  Sprite panelPicture;
  Sprite menuCursor;
  struct CharacterFrame {
    std::string strip;  // "idle", "ready0", ..., "hit0", "whiff0", "cross0", "lane1" (Hit1, Whiff1 and Cross1)
    int frame = 0;
    Sprite picture;
  };
  std::vector<CharacterFrame> characterFrames;  // every frame of every strip
  std::vector<Sprite> noteFrames;               // both lanes' flying notes

  // Loaded once; throws if asset/spritesheet.png cannot be read.
  static const GamePictures& get();
};

// Where the menu pointer stands for each title entry (Start, About, Quit).
inline constexpr int menuCursorX[3] = {85, 84, 89};
inline constexpr int menuCursorY(int selection) { return 118 + 10 * selection; }

// Where the pause panel's pointer stands for each entry (Resume, Retry, Quit).
inline constexpr int pauseCursorX[3] = {78, 84, 89};
inline constexpr int pauseCursorY(int selection) { return 76 + 12 * selection; }

// Screens recognised on a canvas.
bool titleShown(const RgbImage& canvas, int selection);  // the title at rest, the pointer at `selection`
bool aboutShown(const RgbImage& canvas);
bool resultsShown(const RgbImage& canvas);  // the results panel at rest
// The pause panel over a play, the pointer at `selection`.
bool pauseShown(const RgbImage& canvas, int selection);

// The five figures of the results screen as the canvas shows them; a figure
// whose ink could not be read is empty.
struct ResultFigures {
  std::string perfect;
  std::string good;
  std::string bad;
  std::string miss;
  std::string error;  // "12.34 ms"

  std::string describe() const;
};
ResultFigures readResults(const RgbImage& canvas);
// A count's text as a number; nothing unless it is plain decimal digits.
std::optional<long> countOf(const std::string& text);
// The error figure's milliseconds; nothing unless it reads "<digits>.<2 digits> ms".
std::optional<double> millisecondsOf(const std::string& text);

// Text drawn flat in `colour`, or two-toned (the colour and its lightened form).
bool isFlatInk(Rgb pixel, Rgb colour);
bool isTwoToneInk(Rgb pixel, Rgb colour);
// Two-toned text in `colour` brightened by any amount towards white, as the
// grade pop-up flashes: both tones lie between the colour and white.
bool isFlashingInk(Rgb pixel, Rgb colour);

// A text reader's ink: pixels drawn flat in `colour`.
std::function<bool(Rgb)> flatInk(Rgb colour);

// The text on the line whose top is row `y`, wherever it starts inside the
// panel's frame: from the left edge of its ink (a glyph may begin with an
// empty column, so a column or two before it too). Nothing if no ink is
// there or it does not read.
std::optional<std::string> readLine(const RgbImage& canvas, int y, const std::function<bool(Rgb)>& isInk,
                                    std::string_view alphabet);

// The grade pop-up's word ("Perfect", "Good", "Bad", "Miss") read at its
// place in any phase of its flash and hop; empty if none shows.
std::string readPopup(const RgbImage& canvas);

class Player {
 public:
  // `outputPrefix` names the pictures it saves to the output directory.
  Player(XSession& x, WindowId window, std::string outputPrefix);

  XSession& x() { return x_; }
  WindowId window() const { return window_; }

  // The whole window as it shows now; nothing if it is gone.
  std::optional<RgbImage> screenshot();
  // The canvas: the window's picture shrunk block by block by the
  // whole-factor rule; nothing if the window is gone or too small.
  std::optional<RgbImage> canvas();
  // The first canvas for which `shown` holds, polled until `timeout`; the last
  // one seen otherwise (empty if none). Saved as "<prefix>.<what>.png".
  RgbImage waitForCanvas(const std::string& what, const std::function<bool(const RgbImage&)>& shown,
                         std::chrono::milliseconds timeout);
  void save(const RgbImage& image, const std::string& what) const;

  // Gives the window the keyboard focus and presses `key` (down, a short hold, up).
  void press(const std::string& key);
  // How long press() waits after a key's release (30 ms unless set): a game
  // whose frames take longer must see the release before the next press, or
  // a second press of the same key reads as the key held.
  void setPauseAfterPress(std::chrono::milliseconds pause) { pauseAfterPress_ = pause; }

  struct PlayStart {
    Clock::time_point enterPressed;  // the moment the Enter key went down
    // The first look at the canvas that found the title gone (its picture's
    // bottom edge has left the top row), and the last that still saw it.
    std::optional<Clock::time_point> titleGone;
    Clock::time_point titleLastSeen;
    Clock::time_point titleLastPicture;  // when the title's last picture was first seen
    double frameSeconds = 0;             // typical frame time at the slide's end, from the picture's motion
    int framesSeen = 0;                  // distinct pictures of the slide caught
    Clock::time_point estimate;          // the clock reading of the first frame of play

    // estimate - (Enter + 0.55 s), in milliseconds.
    double estimateAfterEnterMs() const;
    std::string describe() const;
  };
  // With the title showing Start highlighted: presses Enter and follows the
  // slide to its end by watching the canvas's top row. The first frame of play
  // is the one that no longer shows the title; it began when the frame before
  // it was presented, that is when the title's last picture was first seen.
  // Without a sighting (a stalled game) the estimate is Enter + 0.55 s.
  PlayStart startPlay();

  // A pause the bot makes in its play: opened at a song time (best between
  // notes, clear of their judgement), resumed a while later; once the count
  // is over, the song's clock runs from a new start.
  struct BotPause {
    double songTime = 0;  // when it is opened, on the song's clock
    double seconds = 0;   // from opening it to asking to resume
    // How it is opened and resumed: Escape unless given.
    std::function<void()> open;
    std::function<void()> resume;
    // Called once it is open, returning by the moment given (when the resume is due).
    std::function<void(Clock::time_point returnBy)> whilePaused;
  };
  struct BotOptions {
    // Notes to leave alone.
    std::function<bool(std::size_t note)> skip;
    // Called after a press whose next note (or pause) is at least 0.3 s away,
    // with the note just played, the moment its key went down, and the
    // moment by which the call must return.
    std::function<void(std::size_t note, Clock::time_point pressed, Clock::time_point returnBy)> between;
    // In song order, each before the last note.
    std::vector<BotPause> pauses;
    // The song's start on the test's clock as the game has it now (the
    // newest "play" line of its clock trace, say); nothing if not known.
    // Asked after each pause until a new one shows; needed for pauses.
    std::function<std::optional<Clock::time_point>()> songStart;
  };
  struct PauseReport {
    Clock::time_point opened;                         // when it was asked to open (just before its key)
    Clock::time_point resumed;                        // when the resume was asked (just before its key)
    Clock::time_point songStartBefore;                // the song's start it was opened on
    std::optional<Clock::time_point> songStartAfter;  // the one it went on from; nothing if none came
    // The song time at the opening, as the bot's clock had it.
    double songTime() const;
    // When the song went on, within the frame the game took to see the
    // opening: the song time of the opening on the new start.
    std::optional<Clock::time_point> wentOn() const;
  };
  struct BotReport {
    std::vector<double> lateness;  // seconds each key went down after its note's time, in chart order (0 if skipped)
    std::size_t presses = 0;
    bool priorityRaised = false;  // the bot's thread ran at a raised priority
    std::vector<PauseReport> pauses;
    // The song never went on after a pause: the bot stopped there.
    bool stoppedAtPause = false;
    double worstLateness() const;
    double medianLateness() const;  // over the notes pressed
  };
  // Presses each note's key (Z for lane 0, X for lane 1) at `start` + the
  // note's time, as its key goes down, held for 80 ms. The calling thread's
  // priority is raised meanwhile where that is allowed. With pauses, each is
  // opened at its song time, and after its resume the bot waits for a new
  // song start (options.songStart) and plays on from it. Note indices
  // (skip, between, lateness) are in `notes`.
  BotReport playChart(Clock::time_point start, std::span<const Note> notes, const BotOptions& options = {});
  // The built-in chart's notes.
  BotReport playChart(Clock::time_point start, const BotOptions& options = {});

 private:
  // Opens `pause` on the song started at `start`, resumes it and waits for
  // the new start; nothing if none came.
  std::optional<Clock::time_point> pauseAndResume(const BotPause& pause, Clock::time_point start,
                                                  const BotOptions& options, BotReport& report);

  XSession& x_;
  WindowId window_;
  std::string prefix_;
  std::chrono::milliseconds pauseAfterPress_{30};
};

// A player's fingers are not slowed down by a busy machine: while timed
// presses are made, the calling thread runs ahead of ordinary work where the
// system allows it (as root), and as before otherwise. It sleeps nearly all
// the time.
class RaisedPriority {
 public:
  RaisedPriority();
  ~RaisedPriority();
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;
  bool raised() const { return raised_; }

 private:
  id_t thread_;
  int before_ = 0;
  bool raised_ = false;
};

// Sleeps until `moment`, the last two milliseconds spinning for precision.
void sleepUntil(Clock::time_point moment);

// `moment` + `seconds`.
Clock::time_point after(Clock::time_point moment, double seconds);
double secondsBetween(Clock::time_point from, Clock::time_point to);

}  // namespace e2e
