// One display and one audio server for a whole test program, started before
// its first test and stopped after its last, and the running test's name for
// the files it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/pulse_server.h"
#include "harness/virtual_display.h"

namespace e2e {

struct SharedServers : ::testing::Environment {
  explicit SharedServers(VirtualDisplay::Options displayOptions = {}) : displayOptions_(displayOptions) {}
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<PulseServer> pulse;
  std::string failure;  // why they could not be started; each test checks it first

 private:
  VirtualDisplay::Options displayOptions_;
};

// Registers the servers with GoogleTest, which owns and runs them.
SharedServers* addSharedServers(VirtualDisplay::Options displayOptions = {});

// "Suite.Test" of the running test, with no slash in it (parameterised names have one).
std::string currentTestName();

}  // namespace e2e
