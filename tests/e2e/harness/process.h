// Child processes of the end-to-end tests: start one with a chosen environment,
// working directory and output files, wait for it with a timeout, and stop it
// by its process id. Every helper process of the harness (Xvfb, PulseAudio,
// parec, the game) is one of these.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using std::chrono::milliseconds;

// An environment as a name -> value map; turned into "NAME=value" strings at start.
class Environment {
 public:
  // This test process's own environment.
  static Environment inherited();

  Environment& set(const std::string& name, const std::string& value);
  Environment& unset(const std::string& name);
  std::optional<std::string> get(const std::string& name) const;
  std::vector<std::string> entries() const;

 private:
  std::map<std::string, std::string> values_;
};

// How a child ended, as waitpid reported it.
struct ExitStatus {
  bool exited = false;  // ended through exit(); `code` holds its status
  int code = 0;
  int signal = 0;  // the signal that ended it when !exited

  bool cleanExit() const { return exited && code == 0; }
  std::string describe() const;
};

struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no '/'
  Environment environment = Environment::inherited();
  std::filesystem::path workingDirectory;  // empty: the test's own
  std::filesystem::path stdinPath;         // empty: /dev/null
  std::filesystem::path stdoutPath;        // empty: /dev/null
  std::filesystem::path stderrPath;        // empty: /dev/null
  // Sent to the child if the thread that started it ends first (a crashed or
  // killed test). SIGTERM lets a server remove its files; SIGKILL always works.
  int orphanSignal = SIGKILL;
};

class Process {
 public:
  // Starts the child; throws std::runtime_error when it cannot be executed.
  // The child gets default signal handling (a test runner may have SIGINT
  // ignored, which parec's stop relies on) and options.orphanSignal if the
  // thread that started it ends first, so a crashed or timed-out test leaves
  // nothing running.
  explicit Process(const ProcessOptions& options);
  ~Process();  // stop() if still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The status once the child has ended, or nothing if it is still running after `timeout`.
  std::optional<ExitStatus> waitExit(milliseconds timeout);
  void sendSignal(int signal);
  // `signal`, then SIGKILL if the child has not ended after `grace`; returns how it ended.
  ExitStatus stop(int signal, milliseconds grace);
  ExitStatus stop();  // SIGTERM with a few seconds' grace

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// The full path of `program` from PATH; empty when it is not found.
std::filesystem::path findProgram(const std::string& program);

// Calls `ready` every `interval` until it returns true or `timeout` has passed;
// returns its last answer.
bool pollUntil(milliseconds timeout, const std::function<bool()>& ready, milliseconds interval = milliseconds(20));

// A whole file as text; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A private directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "bramblebeat-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
