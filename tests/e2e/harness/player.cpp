// The scripted player's eyes, hands and clock.
#include "harness/player.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "harness/game_process.h"
#include "songs/built_in_chart.h"
#include "state/sprite_sheet.h"

namespace e2e {

// The scale is a whole number, the smaller of what the width and the height allow, and the rest is
// split into equal margins. A window 2.9 canvases wide and 3.5 high gets scale 2. One smaller than
// the canvas either way gets scale 0 and an empty area, which callers have to check.
Placement canvasPlacement(int windowWidth, int windowHeight) {
  const int scale = std::min(windowWidth / canvasWidth, windowHeight / canvasHeight);
  return {{(windowWidth - canvasWidth * scale) / 2, (windowHeight - canvasHeight * scale) / 2, canvasWidth * scale,
           canvasHeight * scale},
          scale};
}

namespace {

Rect rectOf(const SpriteRect& r) { return {r.x, r.y, r.width, r.height}; }

GamePictures loadPictures() {
  const auto path = checkoutRoot() / "asset/spritesheet.png";
  auto sheet = SpriteSheet::load(path);
  if (!sheet) throw std::runtime_error("cannot read " + path.string());
  GamePictures pictures{
      *sheet, BitmapFont(*sheet, rectOf(sheet::fontRegion), sheet::fontFirstCharacter), {}, {}, {}, {}, {}};
  pictures.titlePicture = sheet->cut(rectOf(sheet::titlePicture));
  pictures.panelPicture = sheet->cut(rectOf(sheet::panelPicture));
  pictures.menuCursor = sheet->cut(rectOf(sheet::menuCursor));
  // The names label the frames cut below, each stored with its index in its strip.
  const std::pair<const char*, SpriteStrip> strips[] = {
      {"idle", sheet::idle},       {"ready0", sheet::ready0},   {"ready1", sheet::ready1},
      {"passed0", sheet::passed0}, {"passed1", sheet::passed1}, {"hit0", sheet::hit0},
      {"whiff0", sheet::whiff0},   {"cross0", sheet::cross0},   {"lane1", sheet::lane1Reaction}};
  for (const auto& [name, strip] : strips) {
    for (int k = 0; k < strip.frames; ++k) {
      pictures.characterFrames.push_back({name, k, sheet->cut(rectOf(strip.frame(k)))});
    }
  }
  for (const SpriteStrip& strip : {sheet::noteLane0, sheet::noteLane1}) {
    for (int k = 0; k < strip.frames; ++k) pictures.noteFrames.push_back(sheet->cut(rectOf(strip.frame(k))));
  }
  return pictures;
}

// Close enough to `colour` to be it after the GPU's rounding.
bool near(Rgb pixel, Rgb colour, int tolerance) {
  // The channels are promoted to int before the subtraction, so a difference below zero does not
  // wrap.
  return std::abs(pixel.r - colour.r) <= tolerance && std::abs(pixel.g - colour.g) <= tolerance &&
         std::abs(pixel.b - colour.b) <= tolerance;
}

// The two-tone text's lighter tone: the colour moved a fifth of the way to white.
Rgb lightened(Rgb colour) {
  // A channel of 100 becomes 100 + 0.2 * 155 = 131, and 255 stays 255.
  const auto lift = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c + 0.2 * (255 - c))); };
  return {lift(colour.r), lift(colour.g), lift(colour.b)};
}

// A picture hanging 8 rows above the canvas, covering it, with text and a
// pointer over parts of it: most of it shows.
bool pictureAtRest(const RgbImage& canvas, const Sprite& picture) {
  return coverage(canvas, picture, 0, -8).fraction() > 0.85;
}

}  // namespace

const GamePictures& GamePictures::get() {
  // Loaded at the first call and kept until the program ends. If loading throws, the static stays
  // uninitialised and the next call tries again.
  static const GamePictures pictures = loadPictures();
  return pictures;
}

bool titleShown(const RgbImage& canvas, int selection) {
  const GamePictures& p = GamePictures::get();
  // The picture alone would fit any selection, so the pointer must also show in full at the given
  // entry. `selection` indexes a table unchecked.
  return pictureAtRest(canvas, p.titlePicture) &&
         coverage(canvas, p.menuCursor, menuCursorX[selection], menuCursorY(selection)).complete();
}

bool aboutShown(const RgbImage& canvas) {
  const GamePictures& p = GamePictures::get();
  return pictureAtRest(canvas, p.panelPicture) && coverage(canvas, p.menuCursor, 81, 152).complete();
}

bool resultsShown(const RgbImage& canvas) {
  const GamePictures& p = GamePictures::get();
  // About and the results hang the same panel; only the pointer's row, 152 there and 156 here,
  // tells them apart.
  return pictureAtRest(canvas, p.panelPicture) && coverage(canvas, p.menuCursor, 81, 156).complete();
}

bool pauseShown(const RgbImage& canvas, int selection) {
  const GamePictures& p = GamePictures::get();
  return pictureAtRest(canvas, p.panelPicture) &&
         coverage(canvas, p.menuCursor, pauseCursorX[selection], pauseCursorY(selection)).complete();
}

bool isFlatInk(Rgb pixel, Rgb colour) { return near(pixel, colour, 1); }

// The lighter tone gets a tolerance of 2 rather than 1, as it is itself a rounded calculation.
bool isTwoToneInk(Rgb pixel, Rgb colour) { return near(pixel, colour, 1) || near(pixel, lightened(colour), 2); }

// Accepts the colour at any stage of a fade to white. One channel gives the fraction f, and all
// three must then agree with it. For colour (200, 100, 50) and pixel (211, 131, 91), blue has the
// most room, 205, so f = 41 / 205 = 0.2, which predicts exactly that pixel.
bool isFlashingInk(Rgb pixel, Rgb colour) {
  const int channels[3][2] = {{pixel.r, colour.r}, {pixel.g, colour.g}, {pixel.b, colour.b}};
  // How far towards white, from the channel with the most room.
  int widest = 0;
  for (int c = 1; c < 3; ++c) {
    if (255 - channels[c][1] > 255 - channels[widest][1]) widest = c;
  }
  const int room = 255 - channels[widest][1];
  // White has no room in any channel, so f is 0 rather than a division by zero. The clamp makes a
  // pixel darker than the colour count as f = 0, and the check below then refuses it if it is more
  // than 2.5 off.
  const double f =
      room == 0 ? 0.0 : std::clamp((channels[widest][0] - channels[widest][1]) / static_cast<double>(room), 0.0, 1.0);
  for (const auto& [p, c] : channels) {
    if (std::abs(p - (c + (255 - c) * f)) > 2.5) return false;
  }
  return true;
}

std::string readPopup(const RgbImage& canvas) {
  struct Word {
    const char* text;
    int x;  // centred by the word's fixed width
    Rgb colour;
  };
  const BitmapFont& font = GamePictures::get().font;
  // Each word is read at its own place and in its own ink, and only an exact match counts, so
  // fragments of another word do not pass. Two rows are tried, 80 first; an empty string means no
  // word was read.
  for (const Word word : {Word{"Perfect", 98, perfectColour}, Word{"Good", 107, goodColour},
                          Word{"Bad", 110, badColour}, Word{"Miss", 109, missColour}}) {
    for (const int y : {80, 79}) {
      const auto read = font.read(
          canvas, word.x, y, 50, [&](Rgb p) { return isFlashingInk(p, word.colour); }, "PerfctGodBaMis");
      if (read == word.text) return word.text;
    }
  }
  return "";
}

std::function<bool(Rgb)> flatInk(Rgb colour) {
  // The colour is captured by value, so the returned test stays valid after this call.
  return [colour](Rgb p) { return isFlatInk(p, colour); };
}

std::optional<std::string> readLine(const RgbImage& canvas, int y, const std::function<bool(Rgb)>& isInk,
                                    std::string_view alphabet) {
  const BitmapFont& font = GamePictures::get().font;
  // The text's position is not known beforehand, so the columns holding ink are found first.
  // `right` stays -1 when there is none.
  int left = canvasWidth;
  int right = -1;
  // Inside the panel's frame.
  for (int x = 8; x < canvasWidth - 8; ++x) {
    for (int row = y; row < y + font.height(); ++row) {
      if (isInk(canvas.at(x, row))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (right < 0) return std::nullopt;
  // A glyph's ink may begin a column or two inside its cell, so reading is tried from the leftmost
  // ink and from up to two columns before it. The width grows to match: ink from 40 to 90 gives
  // starts 40, 39 and 38 with widths 52, 53 and 54, all ending at the same column.
  for (int x = left; x >= left - 2; --x) {
    if (auto text = font.read(canvas, x, y, right + 2 - x, isInk, alphabet); text && !text->empty()) return text;
  }
  return std::nullopt;
}

std::string ResultFigures::describe() const {
  return "Perfect \"" + perfect + "\", Good \"" + good + "\", Bad \"" + bad + "\", Miss \"" + miss + "\", error \"" +
         error + "\"";
}

ResultFigures readResults(const RgbImage& canvas) {
  const BitmapFont& font = GamePictures::get().font;
  // A count that cannot be read becomes an empty string, which countOf turns into nothing rather
  // than 0.
  const auto count = [&](int y, Rgb colour) {
    return font
        .read(
            canvas, 150, y, 80, [colour](Rgb p) { return isTwoToneInk(p, colour); }, "0123456789")
        .value_or("");
  };
  ResultFigures figures;
  figures.perfect = count(34, perfectColour);
  figures.good = count(44, goodColour);
  figures.bad = count(54, badColour);
  figures.miss = count(64, missColour);
  // The alphabet also admits a minus sign and the letters of "nan" and "inf", so such a figure can
  // be reported as read; millisecondsOf refuses it.
  figures.error = font.read(
                          canvas, 150, 74, 85, [](Rgb p) { return isFlatInk(p, textColour); }, "0123456789.-ms nainf")
                      .value_or("");
  return figures;
}

std::optional<long> countOf(const std::string& text) {
  // Nine digits at most keep the value within a 32-bit long, so stol cannot overflow. The digit
  // check also refuses the signs and spaces that stol would accept.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stol(text);
}

std::optional<double> millisecondsOf(const std::string& text) {
  const auto point = text.find('.');
  // Exactly two decimals and " ms" must follow the point. For "12.34 ms" the point is at 2 and the
  // size is 2 + 6 = 8. The size is tested before substr, which would throw on a start past the
  // end.
  if (point == std::string::npos || point == 0 || text.size() != point + 6 || text.substr(point + 3) != " ms") {
    return std::nullopt;
  }
  const std::string digits = text.substr(0, point) + text.substr(point + 1, 2);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stod(text.substr(0, point + 3));
}

Player::Player(XSession& x, WindowId window, std::string outputPrefix)
    : x_(x), window_(window), prefix_(std::move(outputPrefix)) {}

std::optional<RgbImage> Player::screenshot() { return x_.screenshot(window_); }

std::optional<RgbImage> Player::canvas() {
  const auto image = screenshot();
  if (!image) return std::nullopt;
  // The placement is worked out from each screenshot's own size, so a window resized between two
  // looks is still read correctly.
  const Placement placement = canvasPlacement(image->width(), image->height());
  if (placement.scale <= 0) return std::nullopt;
  return shrinkBlocks(*image, placement.area, placement.scale);
}

void Player::save(const RgbImage& image, const std::string& what) const {
  savePng(image, outputDirectory() / (prefix_ + "." + what + ".png"));
}

RgbImage Player::waitForCanvas(const std::string& what, const std::function<bool(const RgbImage&)>& shown,
                               std::chrono::milliseconds timeout) {
  RgbImage last;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // A failed look leaves the previous canvas in `last`. The deadline is tested after the look,
    // so even a zero timeout gets one.
    if (auto image = canvas()) {
      last = std::move(*image);
      if (shown(last)) break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (!last.empty()) save(last, what);
  // The same value comes back whether `shown` held or time ran out, so the caller must check the
  // picture; it is empty if no look succeeded.
  return last;
}

void Player::press(const std::string& key) {
  x_.focus(window_);
  // Held longer than a stalled frame: a key that goes down and up between
  // two of the game's input polls is never seen pressed.
  x_.pressKey(key, std::chrono::milliseconds(100));
  // A release followed at once by a press of the same key reads as the key
  // repeating (SDL pairs them by time stamp), and raylib ignores repeats.
  std::this_thread::sleep_for(pauseAfterPress_);
}

double Player::PlayStart::estimateAfterEnterMs() const {
  // Measured from Enter + enterPlaySeconds, the earliest start possible; 0 when the end of the
  // slide was not seen.
  return secondsBetween(after(enterPressed, enterPlaySeconds), estimate) * 1000.0;
}

std::string Player::PlayStart::describe() const {
  char text[320];
  if (!titleGone) {
    std::snprintf(text, sizeof text, "the end of the slide was not seen; play taken to begin at Enter + 0.55 s");
  } else {
    std::snprintf(text, sizeof text,
                  "title gone %.1f ms after Enter + 0.55 s (its last picture first seen %.1f ms and last seen "
                  "%.1f ms before that); frame time %.1f ms (%d slide frames seen); play start estimated at "
                  "Enter + 0.55 s %+.1f ms",
                  secondsBetween(after(enterPressed, enterPlaySeconds), *titleGone) * 1000.0,
                  secondsBetween(titleLastPicture, *titleGone) * 1000.0,
                  secondsBetween(titleLastSeen, *titleGone) * 1000.0, frameSeconds * 1000.0, framesSeen,
                  estimateAfterEnterMs());
  }
  return text;
}

// Holds Enter down while taking pictures of one row as fast as they come, noting when each new one
// was first seen, until the row is all clear colour. The start of play and the frame time are then
// worked out from those moments. The window must keep its size meanwhile, as the row is placed
// only once.
Player::PlayStart Player::startPlay() {
  PlayStart start;
  const auto geometry = x_.geometry(window_);
  if (!geometry) throw std::runtime_error("startPlay: the window is gone");
  const Placement placement = canvasPlacement(geometry->width, geometry->height);
  // The canvas's top row, one window row of it.
  const Rect topRow{placement.area.x, placement.area.y, placement.area.width, 1};

  x_.focus(window_);
  x_.keyDown("Return");
  start.enterPressed = Clock::now();
  bool released = false;
  RgbImage previous;
  std::vector<Clock::time_point> changes;  // when a new picture of the slide was first seen
  const auto deadline = after(start.enterPressed, enterPlaySeconds + 3.0);
  while (Clock::now() < deadline) {
    // The key is let go from inside the loop, since waiting out the 0.1 s would leave a gap in the
    // watching.
    if (!released && Clock::now() >= after(start.enterPressed, 0.1)) {
      x_.keyUp("Return");
      released = true;
    }
    const auto row = x_.screenshot(window_, topRow);
    // Taken after the screenshot returns, so a change had already happened by the time noted for
    // it.
    const auto seen = Clock::now();
    if (!row) break;
    if (!findPixelNot(*row, row->bounds(), clearColour)) {
      start.titleGone = seen;
      break;
    }
    start.titleLastSeen = seen;
    // `previous` starts empty and so differs from the first row, which therefore counts as a
    // change.
    if (*row != previous) {
      changes.push_back(seen);
      previous = *row;
    }
  }
  // The loop can end before the 0.1 s is up, and the key must not stay down.
  if (!released) x_.keyUp("Return");
  start.framesSeen = static_cast<int>(changes.size());

  // In the last 0.15 s of the slide the picture moves by more than a canvas
  // row every frame, so each change seen there is one frame.
  std::vector<double> intervals;
  for (std::size_t i = 1; i < changes.size(); ++i) {
    if (start.titleGone && secondsBetween(changes[i], *start.titleGone) < 0.15) {
      intervals.push_back(secondsBetween(changes[i - 1], changes[i]));
    }
  }
  if (!intervals.empty()) {
    // The median keeps one stalled frame or one missed change from distorting the frame time. For
    // an even number of intervals it is the upper middle one.
    std::nth_element(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2),
                     intervals.end());
    start.frameSeconds = intervals[intervals.size() / 2];
  }
  // The game reads its clock for a frame right after presenting the one
  // before, so the first frame of play began when the title's last picture
  // was first seen (within one look). It cannot have begun before Enter +
  // 0.55 s, nor after it was seen.
  const auto earliest = after(start.enterPressed, enterPlaySeconds);
  if (!start.titleGone) {
    start.estimate = earliest;
  } else {
    start.titleLastPicture = changes.empty() ? earliest : changes.back();
    // If Enter + 0.55 s is at 550 ms and the title went at 572 ms, a last picture first seen at
    // 556 ms gives 556, and one first seen at 540 ms gives 550.
    start.estimate = std::clamp(start.titleLastPicture, earliest, *start.titleGone);
  }
  return start;
}

double Player::BotReport::worstLateness() const {
  double worst = 0;
  for (const double l : lateness) worst = std::max(worst, l);
  return worst;
}

double Player::BotReport::medianLateness() const {
  std::vector<double> pressed;
  // Notes that were skipped or not reached keep lateness 0 and would pull the median down, so they
  // are left out: 0, 2, 5 and 3 give 3.
  for (const double l : lateness) {
    if (l > 0) pressed.push_back(l);
  }
  if (pressed.empty()) return 0;
  std::nth_element(pressed.begin(), pressed.begin() + static_cast<std::ptrdiff_t>(pressed.size() / 2), pressed.end());
  return pressed[pressed.size() / 2];
}

RaisedPriority::RaisedPriority() : thread_(static_cast<id_t>(gettid())) {
  // getpriority may return -1 as a real priority, so only errno, cleared beforehand, tells a
  // failure. On Linux the thread id limits the change to this thread. Raising the priority needs a
  // privilege; without it `raised_` is false and the bot plays on at normal priority.
  errno = 0;
  before_ = getpriority(PRIO_PROCESS, thread_);
  raised_ = errno == 0 && setpriority(PRIO_PROCESS, thread_, -10) == 0;
}

RaisedPriority::~RaisedPriority() {
  // The thread is named by its stored id, and is touched only if the raise succeeded.
  if (raised_) setpriority(PRIO_PROCESS, thread_, before_);
}

double Player::PauseReport::songTime() const { return secondsBetween(songStartBefore, opened); }

std::optional<Clock::time_point> Player::PauseReport::wentOn() const {
  if (!songStartAfter) return std::nullopt;
  // The new start is set so that the song resumes where it stopped. With a start at 100 s, a pause
  // opened at 110 s and a new start of 104.5 s, the song goes on at 104.5 + 10 = 114.5 s.
  return after(*songStartAfter, songTime());
}

namespace {

// From the resume's key to the new start in the trace: the count (1.5 s)
// and room for a slow frame or two.
constexpr double newStartTimeout = 5.0;

}  // namespace

std::optional<Clock::time_point> Player::pauseAndResume(const BotPause& pause, Clock::time_point start,
                                                        const BotOptions& options, BotReport& report) {
  PauseReport made;
  made.songStartBefore = start;
  sleepUntil(after(start, pause.songTime));
  // Noted before the key or callback runs, so the time that takes counts as part of the pause.
  made.opened = Clock::now();
  if (pause.open) {
    pause.open();
  } else {
    press("Escape");
  }
  const auto resumeAt = after(made.opened, pause.seconds);
  // The callback is given the moment to resume at and should return by then; if it runs over, the
  // resume is late by as much.
  if (pause.whilePaused) pause.whilePaused(resumeAt);
  sleepUntil(resumeAt);
  made.resumed = Clock::now();
  if (pause.resume) {
    pause.resume();
  } else {
    press("Escape");
  }
  // The resume is recognised by a start different from the old one, as the old one may still be
  // the newest for a while. If none comes in time, `songStartAfter` stays empty.
  pollUntil(
      std::chrono::milliseconds(static_cast<int>(newStartTimeout * 1000)),
      [&] {
        const auto now = options.songStart();
        if (now && *now != start) made.songStartAfter = now;
        return made.songStartAfter.has_value();
      },
      std::chrono::milliseconds(2));
  // Recorded even when no new start came, so the report shows the pause that stopped the play.
  report.pauses.push_back(made);
  return made.songStartAfter;
}

Player::BotReport Player::playChart(Clock::time_point start, std::span<const Note> notes, const BotOptions& options) {
  // Checked before any key is sent: without `songStart` the notes after a pause could not be
  // timed.
  if (!options.pauses.empty() && !options.songStart) {
    throw std::invalid_argument("playChart: pauses need the song's start to follow");
  }
  const RaisedPriority priority;
  BotReport report;
  report.priorityRaised = priority.raised();
  report.lateness.assign(notes.size(), 0.0);
  std::size_t nextPause = 0;
  x_.focus(window_);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Makes the pauses due before this note, even if the note itself is skipped. They must be in
    // order of song time; one at exactly a note's time comes after that note, and one after the
    // last note is not made.
    for (; nextPause < options.pauses.size() && options.pauses[nextPause].songTime < notes[i].time; ++nextPause) {
      const auto newStart = pauseAndResume(options.pauses[nextPause], start, options, report);
      if (!newStart) {
        report.stoppedAtPause = true;
        return report;
      }
      // Later notes and pauses are timed from the new start, which has moved on by the length of
      // the pause.
      start = *newStart;
      x_.focus(window_);
    }
    if (options.skip && options.skip(i)) continue;
    const auto target = after(start, notes[i].time);
    sleepUntil(target);
    const std::string key = notes[i].lane == 0 ? "z" : "x";
    x_.keyDown(key);
    const auto pressed = Clock::now();
    // Read after keyDown returns, so the time spent sending the key is included.
    report.lateness[i] = secondsBetween(target, pressed);
    ++report.presses;
    // Long enough to outlast a frame stalled by a busy machine, short of the
    // next note (a chart keeps its notes at least 1/6 s apart).
    sleepUntil(after(pressed, 0.08));
    x_.keyUp(key);
    // `between` gets the free time up to the next note or pause, whichever is first, but only if
    // 0.3 s remain, and is told to finish 0.05 s early. A note pressed at 10.0 is released at
    // 10.08: with the next at 10.5 it is called with 10.45 as its limit, with the next at 10.3 it
    // is not called.
    if (options.between && i + 1 < notes.size()) {
      double nextTime = notes[i + 1].time;
      if (nextPause < options.pauses.size()) nextTime = std::min(nextTime, options.pauses[nextPause].songTime);
      const auto next = after(start, nextTime);
      if (secondsBetween(Clock::now(), next) >= 0.3) options.between(i, pressed, after(next, -0.05));
    }
  }
  return report;
}

Player::BotReport Player::playChart(Clock::time_point start, const BotOptions& options) {
  return playChart(start, chartNotes, options);
}

void sleepUntil(Clock::time_point moment) {
  // A sleep may wake late, so it stops 2 ms short and the rest is spent spinning on the clock, at
  // the cost of a busy core. A moment already past returns at once.
  const auto coarse = moment - std::chrono::milliseconds(2);
  if (Clock::now() < coarse) std::this_thread::sleep_until(coarse);
  while (Clock::now() < moment) {
  }
}

Clock::time_point after(Clock::time_point moment, double seconds) {
  // `seconds` may be negative, as in the limit given to `between`; fractions of a clock tick are
  // cut off.
  return moment + std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
}

// Signed: negative when `to` is the earlier moment.
double secondsBetween(Clock::time_point from, Clock::time_point to) { return Seconds(to - from).count(); }

}  // namespace e2e
