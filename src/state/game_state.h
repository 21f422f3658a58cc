// GameState: everything that lives from one frame to the next, in one record,
// with the enumerations its fields hold. Every layer above reads and writes it;
// the screens change only through flow/screen_flow.h.
#pragma once

#include <raylib.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/action.h"
#include "state/limits.h"
#include "state/note.h"
#include "state/settings.h"
#include "state/song_entry.h"

// Held in three bits: setScreen keeps only the low three bits, so a value
// outside the five wraps onto one of them instead of leaving the screens.
enum class ScreenId : std::uint8_t { Play = 0, EnterPlay = 1, Title = 2, LeavePlay = 3, Results = 4 };

// A Miss is the absence of a grade.
enum class Grade : std::uint8_t { Bad = 0, Good = 1, Perfect = 2 };

// Bit 1 is set exactly for the two judged states.
enum class ActiveNoteState : std::uint8_t { Incoming = 0, Passed = 1, Struck0 = 2, Struck1 = 3 };

// The lane-1 states are the lane-0 states plus 6, so one table indexed by the
// value serves both lanes; 6 would be a lane-1 Idle, and there is one Idle.
enum class CharacterState : std::uint8_t {
  Idle = 0,
  Ready0 = 1,
  Passed0 = 2,
  Hit0 = 3,
  Whiff0 = 4,
  Cross0 = 5,
  Ready1 = 7,
  Passed1 = 8,
  Hit1 = 9,
  Whiff1 = 10,
  Cross1 = 11,
};

// A running song's pause: Playing, the panel (Paused), or the count before the
// song goes on (LeadIn). The song time stands still in both of the last two.
enum class PausePhase : std::uint8_t { Playing = 0, Paused = 1, LeadIn = 2 };

// The calibration's steps: Off while the Options panel shows its entries.
enum class CalibrationPhase : std::uint8_t { Off = 0, Listening = 1, Tapping = 2, Suggested = 3, Uneven = 4 };

struct ActiveNote {
  double phaseTime;  // song time at which the current phase began
  float spinPhase;   // starting rotation, fraction of a turn
  float spinRand;    // sets the spin rate
  std::uint16_t noteIndex;
  ActiveNoteState state;
};

inline constexpr double farPast = -1000000.0;  // "long ago": no press, no pop-up

// A GIF recording is capture's own (capture/gif_recording.h): it makes one and
// hands over the function that ends it, so this record names no encoder and a
// build without capture keys links nothing for it.
class GifRecording;
struct RecordingRelease {
  void (*release)(GifRecording*) = nullptr;
  void operator()(GifRecording* recording) const { release(recording); }
};
// OpenGL's glReadPixels, as raylib's loader gives it.
using ReadPixelsFunction = void (*)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);

// The fields keep the order the game has always had, and each group below is
// contiguous in it. A song time is seconds since songStartTime; `now` is the
// frame loop's clock, seconds from GetTime.
struct GameState {
  // The song that plays and its chart (songs/chosen_song): the built-in one's
  // or a song of the player's, copied from the group below.
  Music song;                 // the music stream, not looping
  Note* chart;                // the chart's notes, in rising time
  std::uint32_t chartLength;  // notes in the chart
  double playEndTime;         // song time at which the play ends and the results come
  double songAudioStart;      // seconds into the music at which song time 0 lies (the chart's offset)

  // The songs there are to choose from (app/assets.cpp, songs/, title/song_select).
  Music builtInSong;                     // asset/song.ogg, loaded at start-up
  Note* builtInChart;                    // the built-in chart's heap copy, built at start-up
  Music ownSong;                         // the chosen song's music while a song of the player's is chosen
  std::vector<Note> ownChart;            // its notes
  std::string songFolder;                // the chosen song's folder; empty for the built-in song
  std::vector<SongEntry> songs;          // the library as the select last read it: the built-in song first
  std::vector<std::string> songsWarned;  // the refused folders warned about in this run
  bool songsOverflowWarned;              // a songs folder of more entries than are listed was warned about
  bool selectOpen;                       // the song select shows over the title
  std::uint16_t songSelection;           // its highlighted row, an index of songs
  std::uint16_t songScroll;              // the first row it shows

  // The play (play/note_intake, play/input, play/judgement, play/playfield).
  std::uint16_t nextNote;                              // first chart note not yet taken into activeNotes
  double songStartTime;                                // `now` when the song started; song time is measured from it
  std::uint8_t activeCount;                            // live entries at the front of activeNotes
  std::optional<Grade> lastJudgement;                  // the latest judgement; none is a Miss
  double errorStats;                                   // running mean of the hits' timing errors, seconds
  std::uint32_t badCount;                              // hits graded Bad
  std::uint32_t goodCount;                             // hits graded Good
  std::uint32_t perfectCount;                          // hits graded Perfect
  std::uint32_t hitCount;                              // graded hits: the mean's divisor
  double lastJudgementTime;                            // song time of the latest judgement (the pop-up's start)
  double lastPressTime;                                // song time of the latest accepted press (the guard's start)
  std::uint16_t missCursor;                            // first chart note neither judged nor swept as missed
  std::array<double, pressErrorCapacity> pressErrors;  // each graded press's time less its note's, seconds: late > 0
  std::uint16_t pressErrorCount;                       // the first of pressErrors in use
  std::int16_t playAudioOffsetMs;                      // the audio offset the play ran with
  std::array<ActiveNote, activeNoteCapacity> activeNotes;  // the notes on screen, in no order

  // The character (play/character).
  double characterStateTime;      // song time at which characterState took its value
  std::uint16_t cueCursor;        // first chart note whose cue the character has not had
  CharacterState characterState;  // the animation state

  // Menu and transitions (title/, results/).
  bool aboutOpen;              // the About panel shows on the title
  std::uint8_t menuSelection;  // highlighted entry: 0 Start, 1 About, 2 Quit
  double enterPlayStartTime;   // `now` when Start was chosen
  double leavePlayStartTime;   // `now` when LeavePlay began
  bool timingOpen;             // the timing view shows over the results (results/timing_view)

  // The play kept with the player's earlier ones, and the best of those
  // (results/results_screen, through records/).
  bool playKept;                            // kept, once, in the results' first frame
  bool bestKnown;                           // there was an earlier play to compare with
  bool newBest;                             // this play beats every earlier one
  std::array<std::uint16_t, 4> bestCounts;  // the best earlier play's Perfect, Good, Bad, Miss

  // The Options panel over the title (title/options_panel).
  bool optionsOpen;               // the Options panel shows on the title
  std::uint8_t optionsSelection;  // highlighted entry: 0 Audio offset, 1 Calibrate, 2 Music volume, 3 Return
  Settings settingsOnOpen;        // the settings when the panel opened: written on closing if they changed
  Action repeatAction;            // Left or Right, held down on a value; Action::None when none
  double repeatSince;             // `now` when it went down
  double repeatNext;              // `now` at which it changes the value again

  // The tap-along calibration on the Options panel (title/calibration).
  CalibrationPhase calibrationPhase;                          // Off while the panel shows its entries
  double calibrationStartTime;                                // `now` when the click track started: its clock's zero
  double calibrationVerdictTime;                              // `now` when the verdict showed
  std::array<double, calibrationTapCount> calibrationErrors;  // each tap's time less its click's, seconds
  std::uint8_t calibrationTaps;                               // taps counted, the first of calibrationErrors
  std::int16_t calibrationLastClick;                          // the click the latest tap went to; -1 for none
  std::int16_t calibrationSuggestion;                         // the suggested audio offset, ms

  // The player's settings: read at start-up, changed in the Options panel
  // (settings/settings_store, title/options_panel, title/calibration).
  Settings settings;

  // Owned assets, loaded at start-up and unloaded at shutdown (app/assets.cpp).
  Shader twoToneShader;                        // draws text in two tones
  Image fontImage;                             // the bitmap font cut from the sheet, in CPU memory
  Shader maskShader;                           // draws a picture's shape in one colour (shadows)
  Font pixelFont;                              // the bitmap font
  RenderTexture2D canvas;                      // the 240 x 180 picture every screen draws into
  Image spriteSheetImage;                      // the sprite sheet in CPU memory (the window icon is cut from it)
  Texture2D spriteSheet;                       // the sprite sheet on the GPU
  Music clickTrack;                            // the calibration's click, streamed from clickWave (music/click_track)
  std::unique_ptr<unsigned char[]> clickWave;  // the click track as a WAV image, made at start-up

  // Screens and the loop (flow/screen_flow.cpp, app/game_loop.cpp).
  bool songRunning;    // the song plays and the play runs: exactly while screen is Play
  ScreenId screen;     // the current screen
  bool quitRequested;  // the menu's Quit: the loop ends after this frame

  // The one text buffer: the title's version label and the results figures
  // are formatted into it, each drawn before the next is formatted.
  std::array<char, textBufferSize> textBuffer;

  // Keeping the music on the clock as heard (music/music_sync): the song in a
  // play, the click track in a calibration.
  float musicTimePlayed;                  // the stream's position when last read, seconds
  bool musicMoving;                       // the position has moved since the play began or the last seek
  double musicLatency;                    // the output latency when last read (as bounded), seconds
  double musicClockZero;                  // `now` at which the clock the music is put on read 0
  double musicAudioStart;                 // seconds into the music at which that clock reads 0
  bool musicHeld;                         // the music waits, paused, for a place to start from
  bool musicLatencyWarned;                // a latency past the bound was warned about (once a run)
  double musicLag;                        // the song time less the music's position as heard, when last read, seconds
  std::optional<double> musicDriftSince;  // song time since which the music has been off the clock
  double musicDriftSum;                   // sum of the lags since then, the first frame's left out, seconds
  std::uint32_t musicDriftSamples;        // frames summed
  double musicNudgeSince;                 // song time at which the current window of small lags began
  double musicNudgeSum;                   // sum of the lags in it, seconds
  std::uint32_t musicNudgeSamples;        // frames summed
  float musicPitchOffset;                 // the music plays at pitch 1 + this while a small drift is taken back
  std::optional<double> musicSoughtAt;    // song time of a seek that undid a stall, while one more may follow
  bool soundLost;       // the sound device stopped: silence, until one opens again (music/sound_device)
  double soundRetryAt;  // `now` at which a new device is tried next

  // The capture keys (capture/capture).
  std::unique_ptr<GifRecording, RecordingRelease> recording;  // the GIF being recorded; null when none
  double recordingStartTime;                                  // `now` when it started
  ReadPixelsFunction readCanvasPixels;                        // glReadPixels, looked up when a recording starts

  // The clock trace for the end-to-end tests (app/clock_trace), off unless asked for.
  std::FILE* clockTrace;        // the trace's file; null when off
  double clockTraceStart;       // the songStartTime or calibrationStartTime last traced
  double clockTraceNext;        // that clock's time of the next latency line
  std::uint8_t clockTraceTaps;  // the calibration's taps traced

  // The pads' sticks and the touches, read once a frame (input/actions).
  std::array<std::int8_t, maxPads> stickHeld;    // each pad's left stick: -1 pushed up, 1 down, 0 at rest
  std::array<std::int8_t, maxPads> stickPushed;  // the direction each went to this frame; 0 for none
  std::array<int, maxTouches> touchIds;          // the touches down, by raylib's id
  std::uint8_t touchIdCount;                     // the first of touchIds in use
  std::array<Vector2, maxTouches> newTouches;    // where the touches that went down this frame landed, canvas pixels
  std::uint8_t newTouchCount;                    // the first of newTouches in use
  bool touchScreen;  // the device has a touch screen (the platform said so, or a touch came)
  bool playerAway;   // this frame: the focus went, the window was minimised or the page hidden

  // The pause of a running song (play/pause).
  PausePhase pausePhase;        // Playing unless the panel or the count shows
  std::uint8_t pauseSelection;  // highlighted entry: 0 Resume, 1 Retry, 2 Quit
  double pausedAt;              // `now` of the last frame played: the song time stands at pausedAt - songStartTime
  double leadInStartTime;       // `now` when Resume was chosen: the count runs from it
  bool pauseOnPlayStart;        // the player was taken away during the slide: the play opens paused
};

extern GameState game;
