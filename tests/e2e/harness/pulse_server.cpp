// A private PulseAudio server with a null sink, and parec recording its monitor.
#include "harness/pulse_server.h"

#include <cmath>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Variables through which PulseAudio clients and the server find a server,
// a configuration or the user's files; each is set afresh or removed.
Environment withoutPulseSettings(Environment env) {
  for (const char* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_CLIENTCONFIG", "PULSE_COOKIE",
                           "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_CONFIG_PATH", "PULSE_PROP"}) {
    env.unset(name);
  }
  return env;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

PulseServer::PulseServer() : PulseServer(Options{}) {}

PulseServer::PulseServer(const Options& options) : options_(options) {
  for (const char* sub : {"runtime", "state", "home"}) std::filesystem::create_directories(dir_ / sub);
  std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
  // With -n in start() this script is the server's whole setup. The sink is loaded before
  // set-default-sink names it, and auth-anonymous admits clients without a cookie.
  writeText(dir_ / "server.pa", "load-module module-native-protocol-unix socket=" + (dir_ / "native").string() +
                                    " auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=" +
                                    options_.sinkName + " format=s16le rate=" + std::to_string(options_.rate) +
                                    " channels=" + std::to_string(options_.channels) +
                                    "\n"
                                    "set-default-sink " +
                                    options_.sinkName + "\n");
  // A client started while the server is down, as after end(), then fails to connect instead of
  // launching a server of its own.
  writeText(dir_ / "client.conf", "autospawn = no\n");
  start();
}

void PulseServer::start() {
  ProcessOptions process;
  // -n: none of the system's default modules, only ours. Running as root makes
  // it warn that it is not meant to, which is harmless for a private server.
  process.argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                  "--high-priority=no", "--realtime=no",
                  // A client that leaves with sound in flight can make the server
                  // abort on a memfd block it no longer knows (PulseAudio's issue
                  // 824: "Cannot send block reference with non-registered memfd
                  // ID"), which took every later test's server down with it.
                  "--enable-memfd=no", "--log-target=stderr", "-F", (dir_ / "server.pa").string()};
  // The user's settings are stripped before ours are set; the other way round, the strip would
  // remove PULSE_RUNTIME_PATH and PULSE_STATE_PATH again.
  process.environment = withoutPulseSettings(Environment::inherited())
                            .set("HOME", (dir_ / "home").string())
                            .set("XDG_RUNTIME_DIR", (dir_ / "runtime").string())
                            .set("XDG_CONFIG_HOME", (dir_ / "home/.config").string())
                            .set("PULSE_RUNTIME_PATH", (dir_ / "runtime").string())
                            .set("PULSE_STATE_PATH", (dir_ / "state").string())
                            .unset("DISPLAY")
                            .unset("DBUS_SESSION_BUS_ADDRESS");
  // Each server's output in a file of its own, kept for log().
  const auto logFile = dir_ / ("pulse-" + std::to_string(++starts_) + ".log");
  process.stdoutPath = logFile;
  process.stderrPath = logFile;
  process.orphanSignal = SIGTERM;
  server_ = std::make_unique<Process>(process);

  // A server that has died also ends the wait, so running() is asked again below. Otherwise a
  // pactl round trip must succeed, which shows that the socket accepts clients.
  const bool ready = pollUntil(
      options_.readyTimeout, [&] { return !server_->running() || pactl({"info"}, milliseconds(2000)).has_value(); },
      milliseconds(50));
  if (!ready || !server_->running()) {
    // The destructor does not run when the constructor throws, so the server is stopped here,
    // before its log is read for the message.
    const auto status = server_->stop();
    throw std::runtime_error("PulseServer: server not ready (" + status.describe() + "); log:\n" + log());
  }
}

// The body runs before the members go, so the server ends while dir_, with its socket and logs,
// still exists.
PulseServer::~PulseServer() { server_->stop(); }

ExitStatus PulseServer::end(int signal) { return server_->stop(signal, milliseconds(3000)); }

void PulseServer::restart() {
  // The old server has to be gone first, as the new one binds the same socket path.
  server_->stop();
  start();
}

std::string PulseServer::serverString() const { return "unix:" + (dir_ / "native").string(); }

std::string PulseServer::log() const {
  std::string text;
  for (int n = 1; n <= starts_; ++n) text += readFile(dir_ / ("pulse-" + std::to_string(n) + ".log"));
  return text;
}

Environment PulseServer::clientEnvironment(Environment base) const {
  return withoutPulseSettings(std::move(base))
      .set("PULSE_SERVER", serverString())
      .set("PULSE_CLIENTCONFIG", (dir_ / "client.conf").string());
}

Environment PulseServer::noServerEnvironment(Environment base, const std::filesystem::path& socket,
                                             const std::filesystem::path& clientConfig) {
  return withoutPulseSettings(std::move(base))
      .set("PULSE_SERVER", "unix:" + socket.string())
      .set("PULSE_CLIENTCONFIG", clientConfig.string());
}

Environment PulseServer::toolEnvironment() const { return clientEnvironment().set("HOME", (dir_ / "home").string()); }

std::optional<std::string> PulseServer::pactl(const std::vector<std::string>& args, milliseconds timeout) const {
  static int calls = 0;
  const auto out = dir_ / ("pactl-" + std::to_string(++calls) + ".out");
  ProcessOptions process;
  process.argv = {"pactl"};
  process.argv.insert(process.argv.end(), args.begin(), args.end());
  process.environment = toolEnvironment();
  process.stdoutPath = out;
  Process child(process);
  const auto status = child.waitExit(timeout);
  std::optional<std::string> result;
  // A pactl still running at the timeout and one that failed both leave result empty; success
  // without output gives an empty string.
  if (status && status->cleanExit()) result = readFile(out);
  std::filesystem::remove(out);
  return result;
}

std::vector<std::string> PulseServer::clientNames() const {
  std::vector<std::string> names;
  std::istringstream lines(pactl({"list", "short", "clients"}).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    // The name is what follows the last tab: of the fields 7, driver and game, the last is kept.
    // Lines without a tab are passed over.
    const auto tab = line.rfind('\t');
    if (tab != std::string::npos) names.push_back(line.substr(tab + 1));
  }
  return names;
}

int PulseServer::playbackStreamCount() const {
  int count = 0;
  std::istringstream lines(pactl({"list", "short", "sink-inputs"}).value_or(""));
  for (std::string line; std::getline(lines, line);) count += line.empty() ? 0 : 1;
  return count;
}

namespace {

ProcessOptions parecOptions(const PulseServer& server, const std::filesystem::path& rawFile,
                            const std::string& source) {
  ProcessOptions process;
  // Format, rate and channels are the sink's own, and seconds() and samples() rely on them to read
  // the bytes. --raw leaves out a header, so byte 0 belongs to the first frame. The low latency
  // makes the file grow in small steps.
  process.argv = {"parec",
                  "--latency-msec=10",
                  "-d",
                  source.empty() ? server.monitorName() : source,
                  "--format=s16le",
                  "--rate=" + std::to_string(server.rate()),
                  "--channels=" + std::to_string(server.channels()),
                  "--raw"};
  process.environment = server.toolEnvironment();
  process.stdoutPath = rawFile;
  process.stderrPath = rawFile.string() + ".log";
  return process;
}

}  // namespace

// Members are initialised in the order the class declares them, so parec_, the mutex and the
// readings exist before watcher_ starts the thread that uses them.
Recorder::Recorder(const PulseServer& server, const std::filesystem::path& rawFile, const std::string& source)
    : file_(rawFile),
      rate_(server.rate()),
      channels_(server.channels()),
      startedAt_(std::chrono::steady_clock::now()),
      parec_(parecOptions(server, rawFile, source)),
      watcher_([this](const std::stop_token& stop) { watch(stop); }) {}

Recorder::~Recorder() { stop(); }

// Each time the file has grown, the clock less the recorded length estimates when the first frame
// passed. With 2.0 s recorded at 100.05 that is 98.05; the same length seen at 100.09 gives 98.09.
// Late delivery makes it later, so the earliest is kept.
void Recorder::watch(const std::stop_token& stop) {
  std::optional<std::chrono::steady_clock::time_point> firstData;
  double before = 0;
  while (!stop.stop_requested()) {
    const double recorded = seconds();
    // A reading is taken as frames arrive, which is when it comes earliest:
    // once parec has ended (its server gone, say) the clock goes by without
    // them, and readings then would set the line late.
    if (recorded > before) {
      before = recorded;
      // Read after the file's size: time passing between the two makes the estimate late, which
      // the minimum discards, rather than early, which it would keep.
      const auto now = std::chrono::steady_clock::now();
      if (!firstData) firstData = now;
      const double at = std::chrono::duration<double>(now.time_since_epoch()).count() - recorded;
      {
        const std::lock_guard lock(clockMutex_);
        if (at < firstFrameAt_) firstFrameAt_ = at;
        // What parec is handed at once when it connects would set the clock early.
        if (now - *firstData >= settleTime) {
          // The division drops the remainder: 2700 ms after the first data, (2700 - 500) / 1000 is
          // window 2.
          const auto window = static_cast<std::size_t>((now - *firstData - settleTime) / clockWindow);
          // Windows passed without a reading are filled with INFINITY, which any reading undercuts
          // and clockLine() skips.
          if (window >= windowEarliest_.size()) windowEarliest_.resize(window + 1, {0.0, INFINITY});
          if (at < windowEarliest_[window].second) windowEarliest_[window] = {recorded, at};
        }
      }
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
}

// The line through the windows' earliest readings, (recorded seconds, first
// frame's time): its slope is how much faster than its nominal rate the sink
// renders (its clock is its own), its height the first frame's time.
std::optional<Recorder::ClockLine> Recorder::clockLine() const {
  const std::lock_guard lock(clockMutex_);
  std::vector<std::pair<double, double>> points;
  for (const auto& point : windowEarliest_) {
    if (std::isfinite(point.second)) points.push_back(point);
  }
  // The third window opens 2.5 s after the first data. Until then the line is flat, at the first
  // window's reading or, without one, the earliest of all.
  if (points.size() < 3) {
    if (!std::isfinite(firstFrameAt_)) return std::nullopt;
    return ClockLine{points.empty() ? firstFrameAt_ : points.front().second, 0.0};
  }
  // Least squares. The points (1, 100.0), (2, 99.9998) and (3, 99.9996) give sxy -0.0004 and sxx
  // 2, so slope -0.0002 and height 100.0002. A negative slope is a sink that runs fast: 0.9998 s
  // of clock for a second of recording.
  double meanX = 0;
  double meanY = 0;
  for (const auto& [x, y] : points) {
    meanX += x;
    meanY += y;
  }
  meanX /= static_cast<double>(points.size());
  meanY /= static_cast<double>(points.size());
  double sxy = 0;
  double sxx = 0;
  for (const auto& [x, y] : points) {
    sxy += (x - meanX) * (y - meanY);
    sxx += (x - meanX) * (x - meanX);
  }
  const double slope = sxx > 0 ? sxy / sxx : 0.0;
  return ClockLine{meanY - slope * meanX, slope};
}

std::optional<std::chrono::steady_clock::time_point> Recorder::timeOfFrame(double frame) const {
  const auto line = clockLine();
  if (!line) return std::nullopt;
  const double nominal = frame / rate_;
  // With firstFrame 100.0, slope -0.0002 and 44100 Hz, frame 88200 is 2 nominal seconds in, at
  // 101.9996.
  const double at = line->firstFrame + nominal * (1.0 + line->slope);
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(at)));
}

std::optional<double> Recorder::frameAt(std::chrono::steady_clock::time_point moment) const {
  const auto line = clockLine();
  if (!line) return std::nullopt;
  const double at = std::chrono::duration<double>(moment.time_since_epoch()).count();
  // timeOfFrame() solved for the frame: 101.9996 gives 88200 again. A moment before the first
  // frame gives a negative number.
  return (at - line->firstFrame) / (1.0 + line->slope) * rate_;
}

bool Recorder::waitUntilRecording(milliseconds timeout) {
  return pollUntil(
             timeout, [&] { return !parec_.running() || seconds() > 0; }, milliseconds(5)) &&
         parec_.running();
}

ExitStatus Recorder::stop() {
  // parec ends first, so the watcher can still time its last frames. request_stop() does not wait;
  // the thread is joined when watcher_ is destroyed.
  const ExitStatus status = parec_.stop(SIGINT, milliseconds(3000));
  watcher_.request_stop();
  return status;
}

std::vector<std::int16_t> Recorder::samples() const {
  const std::string bytes = readFile(file_);
  // An odd last byte, from a sample half written, is dropped by the division.
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Taken as unsigned so that a byte of 0x80 or more does not sign-extend over the other: FE FF
    // becomes 0xFFFE, which is -2.
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return out;
}

double Recorder::seconds() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(file_, error);
  // No file yet counts as nothing recorded. The error code form is used because an exception
  // leaving watch() would end the program.
  if (error) return 0;
  // Two bytes a sample: 176400 bytes at 44100 Hz stereo are 1.0 s.
  return static_cast<double>(size) / (2.0 * channels_ * rate_);
}

}  // namespace e2e
