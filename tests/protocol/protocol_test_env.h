// Common set-up of the protocol tests: a fresh shared state using a scripted user interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "automation/shared_state.h"
#include "scripted_ui.h"

namespace norvane::testing {

class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);  // every test talks to 127.0.0.1 directly
    ::unsetenv("NORVANE_SETTINGS");
    ResetShared();
    Shared().UI = &ui;
    Shared().Connection = &connection;
  }
  void TearDown() override { ResetShared(); }

  ScriptedUI ui;
  FakeConnection connection;
};

}  // namespace norvane::testing
