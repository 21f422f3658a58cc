// Xvfb on a free display number.
#include "harness/virtual_display.h"

#include <X11/Xlib.h>

#include <csignal>
#include <stdexcept>

namespace e2e {

namespace {

bool displayInUse(int number) {
  const auto n = std::to_string(number);
  return std::filesystem::exists("/tmp/.X11-unix/X" + n) || std::filesystem::exists("/tmp/.X" + n + "-lock");
}

// Xvfb writes its process id into the lock file: the display is ours only if
// that id is our child's, not another instance that won a race for the number.
bool lockHeldBy(int number, pid_t pid) {
  const auto text = readFile("/tmp/.X" + std::to_string(number) + "-lock");
  try {
    return !text.empty() && std::stol(text) == pid;
  } catch (const std::exception&) {
    return false;
  }
}

bool canConnect(const std::string& name) {
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

VirtualDisplay::VirtualDisplay() : VirtualDisplay(Options{}) {}

VirtualDisplay::VirtualDisplay(const Options& options) : options_(options) {
  // A few failed starts mean Xvfb itself is broken, not that numbers were taken.
  int attempts = 0;
  for (int number = options_.firstNumber; number <= options_.lastNumber && attempts < 8; ++number) {
    if (displayInUse(number)) continue;
    ++attempts;
    if (tryStart(number)) return;
  }
  throw std::runtime_error("VirtualDisplay: no Xvfb could be started; last log:\n" + log());
}

VirtualDisplay::~VirtualDisplay() {
  if (server_) server_->stop();
}

bool VirtualDisplay::tryStart(int number) {
  const std::string name = ":" + std::to_string(number);
  ProcessOptions process;
  // -noreset: the server keeps its state when the last client leaves between tests.
  process.argv = {"Xvfb",
                  name,
                  "-screen",
                  "0",
                  std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24",
                  "-nolisten",
                  "tcp",
                  "-noreset",
                  "-nocursor"};
  process.environment.unset("DISPLAY");
  process.stdoutPath = dir_ / "xvfb.log";
  process.stderrPath = dir_ / "xvfb.log";
  process.orphanSignal = SIGTERM;  // so that it removes its lock file and socket
  server_ = std::make_unique<Process>(process);

  bool ready = false;
  pollUntil(options_.readyTimeout, [&] {
    if (!server_->running()) return true;  // lost the number to another server, or failed
    ready = canConnect(name) && lockHeldBy(number, server_->pid());
    return ready;
  });
  if (!ready) {
    server_->stop();
    server_.reset();
    return false;
  }
  number_ = number;
  name_ = name;
  return true;
}

std::string VirtualDisplay::log() const { return readFile(dir_ / "xvfb.log"); }

}  // namespace e2e
