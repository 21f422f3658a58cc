// The program's life: start-up, the frame loop with the presentation of the
// canvas, and shutdown.
#pragma once

#include <raylib.h>

inline constexpr int windowWidth = 720;
inline constexpr int windowHeight = 540;
inline constexpr const char* windowTitle = "Bramblebeat";

// The frame time source: dt is exactly 0 on the first frame, then the difference
// of two consecutive clock readings.
class FrameClock {
 public:
  double tick(double now) {
    const double dt = first_ ? 0.0 : now - previous_;
    first_ = false;
    previous_ = now;
    return dt;
  }

 private:
  bool first_ = true;
  double previous_ = 0.0;
};

// One frame of the loop: the canvas drawn by the current screen, shown on the
// window, then handed to a running recording.
void runFrame(double dt, double now);

// Runs the whole program and returns its exit status.
int runGame();
