// Running the Windows build under Wine for the tests: where wine64 and
// wineserver are, the test run's own prefix (made by wine_prefix_test), the
// environment a program in it gets, the zip unpacked into a scratch folder,
// and the lines of standard error that are Wine's own.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"

namespace e2e::wine {

// wine64 from PATH, else where Debian's wine64 package puts it; empty when neither exists.
std::filesystem::path wine64();
// Why wine64 cannot start on this machine (not installed, or `wine64 --version`
// fails); nothing when it can.
std::optional<std::string> cannotStart();

// The test run's prefix, and the file the prefix test leaves in it once it is whole.
std::filesystem::path prefix();
std::filesystem::path prefixReadyMark();

// What a Wine program in the prefix needs besides the display and sound:
// the prefix, no prompts to install Mono or Gecko, no menu entries written
// to the desktop, Wine's FIXME lines off.
std::vector<std::pair<std::string, std::string>> environment();
// Ends the prefix's wineserver and every Wine process it serves (wineserver
// -k, with that prefix), and waits for it; true if it ended.
bool stopServer();

// The built zip.
std::filesystem::path zip();
// file_holder.exe (file_holder.cpp), which holds a file open as a virus scanner does.
std::filesystem::path fileHolder();
// Unpacks the zip into `folder`; nothing when it worked, else why not.
std::optional<std::string> unzip(const std::filesystem::path& folder);

// A reading of a Windows program's steady clock (std::chrono::steady_clock,
// raylib's GetTime: Windows' performance counter) as the moment it is on the
// tests' steady clock. Wine's performance counter runs on Linux's
// CLOCK_MONOTONIC_RAW, the tests' on CLOCK_MONOTONIC, which NTP slews: the two
// part by a growing amount from boot on (a seventh of a second, seen here).
std::chrono::steady_clock::time_point onTestClock(double windowsSeconds);

// The lines of a Wine program's standard error that are not Wine's own:
// Wine's debug channels ("0124:err:ole:...", "fixme", "warn", "trace") and
// its loader's "wine: ..." lines are left out. Each without its line end.
std::vector<std::string> programLines(const std::string& standardError);

}  // namespace e2e::wine
