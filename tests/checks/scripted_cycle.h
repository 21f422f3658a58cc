// One short scripted cycle of the real game, for the tools that watch it run
// (the sanitizer build, valgrind): the title, Down, Down, Up, the About panel
// opened and closed, Start, a few seconds of play with presses of both keys and
// both mouse buttons, then the window closed. Every key is held until the
// window shows that a frame has read it, so a game slowed down many times by an
// instrumented run still sees each press.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"

namespace checks {

struct CycleOptions {
  std::string label;                                             // names the screenshots kept in the output directory
  std::vector<std::string> launcher;                             // put before the game, e.g. valgrind and its options
  std::vector<std::pair<std::string, std::string>> environment;  // e.g. sanitizer options
  e2e::milliseconds startTimeout{20000};                         // until the window is mapped and shows the title
  e2e::milliseconds stepTimeout{10000};                          // for each key to show its effect
  e2e::milliseconds exitTimeout{10000};                          // from the close request to the end of the process
  double playSeconds = 8.0;                                      // of play time, past the first notes' arrival
};

struct CycleOutcome {
  bool exited = false;  // the process ended by itself after the close request
  e2e::ExitStatus status;
  std::string standardError;
};

// Runs the cycle on a private display with a private audio server, checking
// each step with gtest assertions; the process is always stopped by the end.
CycleOutcome runScriptedCycle(const CycleOptions& options);

}  // namespace checks
