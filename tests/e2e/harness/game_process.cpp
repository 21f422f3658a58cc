// Starting the real game with a controlled environment.
#include "harness/game_process.h"

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/pulse_server.h"

namespace e2e {

std::filesystem::path gameExecutable() {
  const char* other = std::getenv("BRAMBLEBEAT_E2E_GAME");
  return other != nullptr && other[0] != '\0' ? other : BRAMBLEBEAT_EXECUTABLE;
}

std::filesystem::path checkoutRoot() { return BRAMBLEBEAT_SOURCE_DIR; }

std::filesystem::path outputDirectory() {
  const std::filesystem::path dir = BRAMBLEBEAT_E2E_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

GameProcess::GameProcess(const GameOptions& options) {
  const auto home = dir_ / "home";
  std::filesystem::create_directories(home);

  // Only what we set decides where the window and the sound go, which
  // settings the game reads (from the private home's ~/.config) and where it
  // keeps its plays (~/.local/share): never the developer's own session,
  // settings or plays. A test may set XDG_CONFIG_HOME or XDG_DATA_HOME again.
  Environment env = Environment::inherited();
  for (const char* name :
       {"WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "ALSA_CONFIG_PATH", "AUDIODEV",
        "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    env.unset(name);
  }
  env.set("DISPLAY", options.display).set("LIBGL_ALWAYS_SOFTWARE", "1").set("HOME", home.string());

  if (options.audio != nullptr) {
    env = options.audio->clientEnvironment(std::move(env));
  } else {
    // A server address where nothing listens, and no autospawn: the game finds
    // no audio server, as on a machine without one.
    std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
    env = PulseServer::noServerEnvironment(std::move(env), dir_ / "no-server", dir_ / "client.conf");
  }
  for (const auto& [name, value] : options.extraEnvironment) env.set(name, value);

  ProcessOptions process;
  process.argv = options.launcher;
  process.argv.push_back(options.executable.string());
  process.environment = env;
  process.workingDirectory = options.workingDirectory;
  process.stdoutPath = dir_ / "stdout.txt";
  process.stderrPath = dir_ / "stderr.txt";
  process_ = std::make_unique<Process>(process);
}

bool GameProcess::holdMainThread(milliseconds duration) {
  // The main thread's id is the process id. PTRACE_INTERRUPT stops only the
  // thread it names, unlike SIGSTOP, which stops them all.
  const pid_t thread = pid();
  if (ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0) return false;
  bool held = false;
  if (ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) == 0) {
    int status = 0;
    held = waitpid(thread, &status, __WALL) == thread && WIFSTOPPED(status);
    if (held) std::this_thread::sleep_for(duration);
  }
  ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
  return held;
}

std::string GameProcess::standardOutput() const { return readFile(dir_ / "stdout.txt"); }

std::string GameProcess::standardError() const { return readFile(dir_ / "stderr.txt"); }

std::vector<std::string> linesNotStartingWith(const std::string& text, const std::string& ignoredPrefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(ignoredPrefix, 0) != 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace e2e
