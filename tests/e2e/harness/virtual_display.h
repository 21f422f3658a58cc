// A private X display for one test run: Xvfb on a free display number,
// ready once an X connection to it succeeds, stopped by its process id.
#pragma once

#include <memory>
#include <string>

#include "harness/process.h"

namespace e2e {

class VirtualDisplay {
 public:
  struct Options {
    int width = 1024;
    int height = 768;
    // Display numbers tried in turn; other developers' displays on the machine are skipped.
    int firstNumber = 140;
    int lastNumber = 399;
    milliseconds readyTimeout = milliseconds(10000);
  };

  VirtualDisplay();  // default Options
  explicit VirtualDisplay(const Options& options);
  ~VirtualDisplay();  // stops Xvfb (SIGTERM, then SIGKILL)
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":141", for DISPLAY
  int number() const { return number_; }
  int width() const { return options_.width; }
  int height() const { return options_.height; }
  pid_t pid() const { return server_->pid(); }
  bool running() { return server_->running(); }
  std::string log() const;  // what Xvfb wrote, for failure messages

 private:
  bool tryStart(int number);

  Options options_;
  TempDir dir_{"bramblebeat-xvfb"};
  std::unique_ptr<Process> server_;
  int number_ = -1;
  std::string name_;
};

}  // namespace e2e
