// A real, paced audio output for the game without a sound card: a private
// PulseAudio server whose default sink is a null sink, and a recorder of that
// sink's monitor. Both are stopped by their process ids.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"

namespace e2e {

class PulseServer {
 public:
  struct Options {
    std::string sinkName = "bramblebeat_e2e";
    int rate = 44100;
    int channels = 2;
    milliseconds readyTimeout = milliseconds(10000);
  };

  PulseServer();  // default Options
  explicit PulseServer(const Options& options);
  ~PulseServer();  // stops the server (SIGTERM, then SIGKILL)

  // Ends the server by `signal` (SIGKILL: as a crash, SIGTERM: as a stop) and
  // waits for it to go; returns how it ended. The socket's place is kept.
  ExitStatus end(int signal);
  // A new server on the same socket, its null sink as before (nothing that
  // clients loaded into the old one); throws if it does not come up. Ends
  // the running one first, by SIGTERM.
  void restart();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  std::string serverString() const;  // "unix:/tmp/.../native", for PULSE_SERVER
  const std::string& sinkName() const { return options_.sinkName; }
  std::string monitorName() const { return options_.sinkName + ".monitor"; }
  int rate() const { return options_.rate; }
  int channels() const { return options_.channels; }
  pid_t pid() const { return server_->pid(); }
  bool running() { return server_->running(); }
  std::string log() const;  // every server's output, the ended ones' first

  // `base` set up to reach this server and nothing else: never autospawns a
  // server of its own, never touches the user's PulseAudio files.
  Environment clientEnvironment(Environment base = Environment::inherited()) const;
  // `base` set up so that a client finds no server at all: `socket` is a path
  // where nothing listens and `clientConfig` a file that turns autospawn off.
  static Environment noServerEnvironment(Environment base, const std::filesystem::path& socket,
                                         const std::filesystem::path& clientConfig);
  // The same for PulseAudio's own tools (pactl, parec, pacat), with a home of their own.
  Environment toolEnvironment() const;

  // Runs pactl with `args` against this server; its standard output, or
  // nothing if it failed or took longer than `timeout`.
  std::optional<std::string> pactl(const std::vector<std::string>& args,
                                   milliseconds timeout = milliseconds(5000)) const;
  // The application names of the connected clients (pactl's own included while it asks).
  std::vector<std::string> clientNames() const;
  // The number of playback streams connected to the server.
  int playbackStreamCount() const;

 private:
  void start();

  Options options_;
  TempDir dir_{"bramblebeat-pulse"};
  std::unique_ptr<Process> server_;
  int starts_ = 0;  // servers started so far, each with its log file
};

// Records the null sink's monitor (or another source of the server) with parec
// as raw signed 16-bit little-endian frames at the server's rate and channel
// count, into a file.
class Recorder {
 public:
  // `source` empty: the null sink's monitor.
  Recorder(const PulseServer& server, const std::filesystem::path& rawFile, const std::string& source = {});
  ~Recorder();  // stop() if still recording
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Ends the recording (SIGINT, as parec expects, then SIGKILL if needed).
  ExitStatus stop();
  pid_t pid() const { return parec_.pid(); }
  // When parec was started; the first recorded frame follows shortly after.
  std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }
  // Waits until the first frames have arrived (parec takes a moment to
  // connect); returns false after `timeout` or if parec has ended.
  bool waitUntilRecording(milliseconds timeout = milliseconds(5000));
  const std::filesystem::path& file() const { return file_; }
  // The interleaved samples written so far.
  std::vector<std::int16_t> samples() const;
  double seconds() const;  // recorded length
  int rate() const { return rate_; }

  // When the recording's frame `frame` passed through the sink, on the steady
  // clock. The file is watched every few milliseconds while parec runs: at
  // any moment it holds what the sink has rendered since the first frame, so
  // (moment - recorded length) is never earlier than the first frame's time,
  // and the earliest such reading of each second of recording comes closest.
  // A line through those gives the first frame's time and the sink's real
  // pace: the null sink keeps its own clock, which can run faster than its
  // nominal rate by some parts in ten thousand. What parec is handed at once
  // when it connects is left out (settleTime). The null sink renders a little
  // ahead of its own clock, so this clock leads what is played by some
  // milliseconds (pulse_reference.h measures how many). Nothing before the
  // first frames came.
  std::optional<std::chrono::steady_clock::time_point> timeOfFrame(double frame) const;
  // The frame that passed through the sink at `moment`; nothing as above.
  std::optional<double> frameAt(std::chrono::steady_clock::time_point moment) const;

 private:
  void watch(const std::stop_token& stop);

  std::filesystem::path file_;
  int rate_;
  int channels_;
  std::chrono::steady_clock::time_point startedAt_;
  Process parec_;
  // Nanoseconds on the steady clock; the largest value while nothing has been recorded.
  struct ClockLine {
    double firstFrame;  // steady clock seconds
    double slope;       // seconds of clock per second of recording, less 1
  };
  std::optional<ClockLine> clockLine() const;

  static constexpr milliseconds settleTime{500};
  static constexpr milliseconds clockWindow{1000};
  mutable std::mutex clockMutex_;
  double firstFrameAt_ = INFINITY;                         // the earliest reading of all, steady clock seconds
  std::vector<std::pair<double, double>> windowEarliest_;  // per window: (recorded seconds, earliest reading)
  std::jthread watcher_;                                   // last: stopped before the members it reads go
};

}  // namespace e2e
