// Finding Wine, its prefix and environment, unpacking the zip, and telling
// Wine's own lines from the program's.
#include "wine.h"

#include <time.h>

#include <regex>
#include <sstream>

namespace e2e::wine {

namespace {

namespace fs = std::filesystem;

constexpr milliseconds toolTimeout{60000};
// Debian's wine64 package, when the wine package's links are not installed.
const fs::path debianWineFolder = "/usr/lib/wine";

fs::path found(const std::string& name, const std::string& debianName) {
  fs::path path = findProgram(name);
  if (path.empty() && fs::exists(debianWineFolder / debianName)) path = debianWineFolder / debianName;
  return path;
}

// Runs a tool to its end: nothing when it succeeded, else why not with its output.
std::optional<std::string> run(const std::vector<std::string>& argv, const Environment& environment) {
  const TempDir scratch{"bramblebeat-wine-tool"};
  ProcessOptions options;
  options.argv = argv;
  options.environment = environment;
  options.stdoutPath = scratch / "stdout.txt";
  options.stderrPath = scratch / "stderr.txt";
  Process tool(options);
  const auto status = tool.waitExit(toolTimeout);
  if (!status) {
    tool.stop();
    return argv.front() + " did not finish in time";
  }
  if (status->cleanExit()) return std::nullopt;
  return argv.front() + " " + status->describe() + ":\n" + readFile(scratch / "stdout.txt") +
         readFile(scratch / "stderr.txt");
}

Environment prefixEnvironment() {
  Environment environment = Environment::inherited();
  for (const auto& [name, value] : wine::environment()) environment.set(name, value);
  return environment;
}

}  // namespace

fs::path wine64() { return found("wine64", "wine64"); }

std::optional<std::string> cannotStart() {
  const fs::path wine = wine64();
  if (wine.empty()) return "wine64 is not installed (scripts/windows installs Debian's wine and wine64)";
  try {
    if (auto failed = run({wine.string(), "--version"}, Environment::inherited())) {
      return "wine64 cannot start here: " + *failed;
    }
  } catch (const std::exception& error) {
    return std::string("wine64 cannot start here: ") + error.what();
  }
  return std::nullopt;
}

fs::path prefix() { return BRAMBLEBEAT_WINE_PREFIX; }

fs::path prefixReadyMark() { return prefix() / "bramblebeat-prefix-ready"; }

std::vector<std::pair<std::string, std::string>> environment() {
  return {{"WINEPREFIX", prefix().string()},
          {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
          {"WINEDEBUG", "fixme-all"},
          {"WINEARCH", "win64"}};
}

bool stopServer() {
  const fs::path server = found("wineserver", "wineserver64");
  if (server.empty()) return false;
  // -k fails when no server runs for the prefix, with nothing to stop; -w
  // then returns at once, and otherwise once the server has ended.
  run({server.string(), "-k"}, prefixEnvironment());
  return !run({server.string(), "-w"}, prefixEnvironment()).has_value();
}

std::chrono::steady_clock::time_point onTestClock(double windowsSeconds) {
  const auto seconds = [](clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  };
  // The raw clock read on either side of the steady one: their difference
  // changes by parts in a million, far too slowly to matter within a run.
  const double rawBefore = seconds(CLOCK_MONOTONIC_RAW);
  const double steady = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const double rawAfter = seconds(CLOCK_MONOTONIC_RAW);
  const double lead = steady - (rawBefore + rawAfter) / 2;
  return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(windowsSeconds + lead)));
}

fs::path zip() { return BRAMBLEBEAT_WINDOWS_ZIP; }

fs::path fileHolder() { return BRAMBLEBEAT_FILE_HOLDER; }

std::optional<std::string> unzip(const fs::path& folder) {
  if (!fs::exists(zip())) return zip().string() + " was not built (scripts/windows builds it)";
  fs::create_directories(folder);
  ProcessOptions options;
  options.argv = {BRAMBLEBEAT_CMAKE, "-E", "tar", "xf", zip().string()};
  options.workingDirectory = folder;
  Process tool(options);
  const auto status = tool.waitExit(toolTimeout);
  if (!status || !status->cleanExit()) return "cmake -E tar could not unpack " + zip().string();
  return std::nullopt;
}

std::vector<std::string> programLines(const std::string& standardError) {
  static const std::regex wineLine("^([0-9a-f]+:(fixme|err|warn|trace):|wine: ).*");
  std::vector<std::string> lines;
  std::istringstream in(standardError);
  for (std::string line; std::getline(in, line);) {
    // A Windows program's standard error is in text mode: its lines end in "\r\n".
    if (line.ends_with('\r')) line.pop_back();
    if (!std::regex_match(line, wineLine)) lines.push_back(line);
  }
  return lines;
}

}  // namespace e2e::wine
