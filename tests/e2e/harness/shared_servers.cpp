// The servers a test program shares, and the running test's name.
#include "harness/shared_servers.h"

#include <algorithm>
#include <exception>

namespace e2e {

// Starts the display and then the audio server before the first test, turning an exception into
// failure text for the tests to read, and stops them in reverse order afterwards.
void SharedServers::SetUp() {
  try {
    display = std::make_unique<VirtualDisplay>(displayOptions_);
    pulse = std::make_unique<PulseServer>();
  } catch (const std::exception& error) {
    failure = error.what();
  }
}

void SharedServers::TearDown() {
  pulse.reset();
  display.reset();
}

SharedServers* addSharedServers(VirtualDisplay::Options displayOptions) {
  return dynamic_cast<SharedServers*>(::testing::AddGlobalTestEnvironment(new SharedServers(displayOptions)));
}

std::string currentTestName() {
  // Null outside a running test, so this must be called from within one.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

}  // namespace e2e
