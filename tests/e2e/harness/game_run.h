// One run of the real game for a test: started on the test program's display
// (and audio server, if any) in a working directory, its window found and
// focused, a scripted player on it. Stopped, by its process id, when the run
// ends; the X connection is closed first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/game_process.h"
#include "harness/player.h"
#include "harness/pulse_server.h"
#include "harness/virtual_display.h"
#include "harness/x_session.h"

namespace e2e {

// Software OpenGL on a busy two-core machine: start-up can take seconds.
inline constexpr std::chrono::milliseconds gameStartTimeout{20000};

class GameRun {
 public:
  struct Options {
    const VirtualDisplay* display = nullptr;
    const PulseServer* audio = nullptr;  // nullptr: no audio server reachable
    std::filesystem::path workingDirectory = checkoutRoot();
    std::vector<std::pair<std::string, std::string>> extraEnvironment;
    std::string outputPrefix = "game";                          // names the pictures saved to the output directory
    std::filesystem::path executable = gameExecutable();        // an installed copy, say
    std::vector<std::string> launcher{};                        // put before the executable, e.g. {"wine64"}
    std::chrono::milliseconds startTimeout = gameStartTimeout;  // until its window shows
  };

  // Starts the game and waits for its window (up to options.startTimeout); throws if none appears.
  explicit GameRun(const Options& options);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  GameProcess& game() { return *game_; }
  XSession& x() { return *x_; }
  WindowId window() const { return window_; }
  Player& player() { return *player_; }

  // The first canvas that is not all black: the first frames the game presented.
  RgbImage firstFrame(const std::string& what);

  // From the first frames, which must show the title with Start highlighted,
  // into play: Player::startPlay, its account printed. Nothing, with the
  // failure recorded, when the title or the end of its slide was not seen.
  std::optional<Player::PlayStart> startPlayFromTitle();

  // Why the window could not be read: the X server's last error, and
  // whether the game still runs (if not, how it ended and what it said).
  std::string whyNoPicture();

  // Asks the window to close as a window manager does and waits for the
  // process to end; nothing if it still runs after `timeout`.
  std::optional<ExitStatus> closeWindow(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<GameProcess> game_;
  std::unique_ptr<XSession> x_;
  WindowId window_ = 0;
  std::unique_ptr<Player> player_;
};

// From the title at rest (`title`, its first frames): Down, Down and Up, each
// showing the menu's pointer at its entry as in its reference picture, then
// Enter opening About as in its picture and Enter again bringing back the
// title as it first was. Each difference is recorded as a failure.
void walkTitleMenuAndAbout(Player& player, const RgbImage& title);

}  // namespace e2e
