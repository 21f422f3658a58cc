// The real game binary as a child process: on a given display, with or
// without an audio server, in a given working directory, its output captured.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"

namespace e2e {

class PulseServer;

// The game executable built with these tests, unless BRAMBLEBEAT_E2E_GAME
// names another one (a sanitizer build, say).
std::filesystem::path gameExecutable();
// The source checkout, whose asset/ folder the game finds when started there.
std::filesystem::path checkoutRoot();
// Where the tests leave screenshots and recordings for people to look at; created on demand.
std::filesystem::path outputDirectory();

struct GameOptions {
  std::string display;                                                // DISPLAY, e.g. VirtualDisplay::name()
  const PulseServer* audio = nullptr;                                 // nullptr: no audio server can be reached
  std::filesystem::path workingDirectory;                             // where asset/ is looked for
  std::vector<std::pair<std::string, std::string>> extraEnvironment;  // set last, e.g. LD_PRELOAD
  std::filesystem::path executable = gameExecutable();
  std::vector<std::string> launcher;  // put before the executable, e.g. {"valgrind", "-q"}
};

class GameProcess {
 public:
  explicit GameProcess(const GameOptions& options);
  ~GameProcess() = default;  // stops the game if it still runs
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  pid_t pid() const { return process_->pid(); }
  bool running() { return process_->running(); }
  std::optional<ExitStatus> waitExit(milliseconds timeout) { return process_->waitExit(timeout); }
  void sendSignal(int signal) { process_->sendSignal(signal); }
  ExitStatus stop() { return process_->stop(); }
  // Holds the game's main thread alone for `duration` (a long frame, as from
  // a slow driver call), its other threads, the audio mixer's among them,
  // running on: the thread is seized with ptrace, interrupted and let go.
  // False if it could not be held.
  bool holdMainThread(milliseconds duration);

  std::string standardOutput() const;
  std::string standardError() const;

 private:
  TempDir dir_{"bramblebeat-game"};  // its home, and its captured output
  std::unique_ptr<Process> process_;
};

// The lines of `text` that do not start with `ignoredPrefix`, without their line feeds.
std::vector<std::string> linesNotStartingWith(const std::string& text, const std::string& ignoredPrefix);

}  // namespace e2e
