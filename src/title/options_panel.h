// The Options panel over the title: the audio offset, the tap-along
// calibration, the music volume, and Return. Shown while optionsOpen is set,
// drawn like the About panel; the settings are kept when it closes.
#pragma once

#include <cstdint>

enum class OptionsEntry : std::uint8_t { AudioOffset = 0, Calibrate = 1, MusicVolume = 2, Return = 3 };

// Left or Right held on a value changes it again after this long, then
// faster the longer it is held: every repeatIntervals[i].interval seconds
// once it has been held repeatIntervals[i].after seconds.
inline constexpr double repeatDelay = 0.4;
struct RepeatInterval {
  double after;
  double interval;
};
inline constexpr RepeatInterval repeatIntervals[] = {{0.0, 0.1}, {1.4, 0.04}, {2.4, 0.01}};

inline constexpr int audioOffsetStepMs = 1;
inline constexpr int musicVolumeStepPercent = 10;

// From the title menu (O or Escape): the panel shows from the next frame on,
// its first entry highlighted.
void openOptions();

// One frame of the open panel, dt after the last. Escape, or choosing Return,
// closes it after the frame is drawn, writing the settings if they changed.
void optionsStep(double dt, double now);

// At shutdown: a panel left open with something changed keeps the change, as
// closing it would have.
void keepOptionsAtShutdown();
