// The game of this build tree through one short scripted cycle (title, menu,
// About, Start, a few seconds of play with presses, the window closed): it ends
// with status 0 and writes nothing to standard error. In the sanitizer build the
// game is instrumented, so an empty standard error also means no report from
// AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "checks/scripted_cycle.h"
#include "harness/game_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Mesa's software driver, opened and closed again by the GL library.
constexpr std::array<const char*, 2> driverCandidates{"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                                      "/usr/lib/dri/swrast_dri.so"};

// The path of a library mapped into this process whose file name contains `name`.
std::string mappedLibrary(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && line.find(name, slash) != std::string::npos) return line.substr(slash);
  }
  return {};
}

// Mesa unloads its driver before LeakSanitizer looks at the heap, and the
// allocation stacks of an unloaded library show only "<unknown module>", which
// no suppression can name. Preloaded, the driver stays mapped to the end and
// its own leaks carry its name. The sanitizer runtime must stay first.
std::string keepDriverLoaded() {
  const std::string runtime = mappedLibrary("libasan.so");
  for (const char* driver : driverCandidates) {
    if (!runtime.empty() && std::filesystem::exists(driver)) return runtime + " " + driver;
  }
  return {};
}

// Whether the file holds `text` anywhere.
bool fileContains(const std::filesystem::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes.find(text) != std::string::npos;
}

TEST(GameCycleCheck, TitleAboutPlayAndCloseEndCleanly) {
  if (sanitized) {
    // A clean run of an uninstrumented game would prove nothing here.
    ASSERT_TRUE(fileContains(e2e::gameExecutable(), "__asan_init"))
        << e2e::gameExecutable() << " is not built with AddressSanitizer";
  }
  checks::CycleOptions options;
  options.label = sanitized ? "sanitizers" : "plain";
  // Leaks are reported at exit; the libraries' own are suppressed (see the file).
  options.environment = {
      {"ASAN_OPTIONS", "detect_leaks=1:print_suppressions=0"},
      {"LSAN_OPTIONS", "suppressions=" CHECKS_LSAN_SUPPRESSIONS ":print_suppressions=0"},
      {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"},
  };
  if (sanitized) {
    if (const std::string preload = keepDriverLoaded(); !preload.empty()) {
      options.environment.emplace_back("LD_PRELOAD", preload);
    }
    options.startTimeout = e2e::milliseconds(60000);
    options.stepTimeout = e2e::milliseconds(20000);
    options.exitTimeout = e2e::milliseconds(60000);
  }
  const checks::CycleOutcome outcome = checks::runScriptedCycle(options);
  EXPECT_TRUE(outcome.exited);
  EXPECT_TRUE(outcome.status.cleanExit()) << outcome.status.describe();
  EXPECT_EQ(outcome.standardError, "");
}

}  // namespace
