// A short real run of the game under valgrind's memcheck: the title, Start, a
// few seconds of play with presses, the window closed. No invalid access and no
// definite leak may be reported; what the graphics, window, X and audio
// libraries do on their own is suppressed (memcheck.supp says what and why).
// The whole log is kept in the output directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "checks/scripted_cycle.h"
#include "harness/game_process.h"
#include "harness/process.h"

namespace {

constexpr int errorExitCode = 99;

// What memcheck's log says, over every process it followed.
struct MemcheckLog {
  long errors = 0;                       // from the ERROR SUMMARY lines, suppressed ones not counted
  long definitelyLost = 0;               // bytes, from the LEAK SUMMARY lines
  int summaries = 0;                     // ERROR SUMMARY lines found: one per process that ended
  std::vector<std::string> firstErrors;  // the headlines of the reported errors
};

long number(const std::string& digits) {
  std::string plain;
  for (const char c : digits) {
    if (c != ',') plain += c;
  }
  return std::stol(plain);
}

MemcheckLog parse(const std::string& log) {
  static const std::regex errorSummary(R"(ERROR SUMMARY: ([0-9,]+) errors)");
  static const std::regex lost(R"(definitely lost: ([0-9,]+) bytes)");
  static const std::regex headline(
      R"(== (Invalid (read|write|free)|Mismatched free|Conditional jump|Use of uninitialised|Syscall param|Source and destination overlap|[0-9,]+ bytes in [0-9,]+ blocks are definitely lost).*)");
  MemcheckLog result;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, errorSummary)) {
      result.errors += number(m[1]);
      ++result.summaries;
    } else if (std::regex_search(line, m, lost)) {
      result.definitelyLost += number(m[1]);
    } else if (std::regex_search(line, m, headline) && result.firstErrors.size() < 20) {
      result.firstErrors.push_back(line);
    }
  }
  return result;
}

TEST(Memcheck, ShortRunHasNoInvalidAccessAndNoDefiniteLeak) {
  const std::filesystem::path valgrind = e2e::findProgram("valgrind");
  ASSERT_FALSE(valgrind.empty()) << "valgrind is not installed";
  const e2e::TempDir dir{"bramblebeat-memcheck"};
  const std::filesystem::path logFile = dir / "memcheck.log";

  checks::CycleOptions options;
  options.label = "memcheck";
  options.launcher = {
      valgrind.string(), "--tool=memcheck", "--error-exitcode=" + std::to_string(errorExitCode), "--leak-check=full",
      "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite", "--num-callers=40",
      // Names the libraries that are unloaded before the end (Mesa's driver).
      "--keep-debuginfo=yes", "--suppressions=" CHECKS_VALGRIND_SUPPRESSIONS, "--log-file=" + logFile.string()};
  // Software OpenGL under memcheck draws a frame in about a second or more.
  options.startTimeout = e2e::milliseconds(180000);
  options.stepTimeout = e2e::milliseconds(60000);
  options.exitTimeout = e2e::milliseconds(180000);
  options.playSeconds = 10.0;
  const checks::CycleOutcome outcome = checks::runScriptedCycle(options);

  const std::string log = e2e::readFile(logFile);
  std::filesystem::copy_file(logFile, e2e::outputDirectory() / "checks.memcheck.log",
                             std::filesystem::copy_options::overwrite_existing);
  const MemcheckLog found = parse(log);
  std::ostringstream headlines;
  for (const std::string& line : found.firstErrors) headlines << "  " << line << "\n";

  EXPECT_TRUE(outcome.exited);
  EXPECT_TRUE(outcome.status.cleanExit())
      << outcome.status.describe() << " (memcheck ends with " << errorExitCode << " when it reports errors)";
  EXPECT_GE(found.summaries, 1) << "memcheck wrote no error summary:\n" << log;
  EXPECT_EQ(found.errors, 0) << "memcheck reported errors, see " << (e2e::outputDirectory() / "checks.memcheck.log")
                             << ":\n"
                             << headlines.str();
  EXPECT_EQ(found.definitelyLost, 0) << headlines.str();
  EXPECT_EQ(outcome.standardError, "");
}

}  // namespace
