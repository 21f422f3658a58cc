// The test run's Wine prefix, made afresh by wineboot on a private display,
// for the Windows tests after it (a fixture): making one takes a while, so
// it is made once per run. Skipped, saying why, only when wine64 cannot
// start on this machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "harness/pulse_server.h"
#include "harness/virtual_display.h"
#include "wine.h"

namespace e2e {
namespace {

// A first wineboot on two busy cores, with Wine's own services starting.
constexpr milliseconds winebootTimeout{240000};

TEST(WinePrefix, IsMadeAfreshByWineboot) {
  if (const auto why = wine::cannotStart()) GTEST_SKIP() << *why;
  std::filesystem::remove_all(wine::prefix());

  VirtualDisplay display;
  const TempDir scratch{"bramblebeat-wineboot"};
  Environment environment = Environment::inherited();
  environment.set("DISPLAY", display.name());
  for (const auto& [name, value] : wine::environment()) environment.set(name, value);
  // No sound server is reached while the prefix is made.
  std::ofstream(scratch / "client.conf") << "autospawn = no\n";
  environment = PulseServer::noServerEnvironment(environment, scratch / "no-server", scratch / "client.conf");

  ProcessOptions options;
  options.argv = {wine::wine64().string(), "wineboot", "--init"};
  options.environment = environment;
  options.stdoutPath = scratch / "stdout.txt";
  options.stderrPath = scratch / "stderr.txt";
  const auto started = std::chrono::steady_clock::now();
  std::optional<ExitStatus> status;
  {
    Process boot(options);
    status = boot.waitExit(winebootTimeout);
    if (!status) boot.stop();
  }
  // Wine's services outlive wineboot; they end with their server.
  const bool stopped = wine::stopServer();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("wineboot made the prefix in %.1f s\n", took.count());
  ::testing::Test::RecordProperty("wineboot_seconds", std::to_string(took.count()));

  ASSERT_TRUE(status.has_value()) << "wineboot did not finish in " << winebootTimeout.count() << " ms";
  ASSERT_TRUE(status->cleanExit()) << "wineboot " << status->describe() << ":\n" << readFile(scratch / "stderr.txt");
  EXPECT_TRUE(stopped) << "the prefix's wineserver did not end";
  ASSERT_TRUE(std::filesystem::exists(wine::prefix() / "system.reg"))
      << "wineboot made no registry in " << wine::prefix();
  std::ofstream(wine::prefixReadyMark()) << "made by wineboot for this test run\n";
}

}  // namespace
}  // namespace e2e
