// The office tests' fixture around the headless office of the test harness.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "harness/test_office.h"

namespace norvane::testing {

// A fixture whose cases share one TestOffice: started before the suite's first case, ended after
// its last.
template <class Base = ::testing::Test>
class SharedOffice : public Base {
 public:
  static void SetUpTestSuite() { office_ = std::make_unique<TestOffice>(); }
  static void TearDownTestSuite() { office_.reset(); }

 protected:
  static TestOffice& Office() { return *office_; }

 private:
  static inline std::unique_ptr<TestOffice> office_;
};

}  // namespace norvane::testing
