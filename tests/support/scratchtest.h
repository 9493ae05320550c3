// A test fixture whose every test runs in its own scratch directory (dir),
// removed with all it holds afterwards. A fixture deriving from it begins its
// SetUp with ASSERT_NO_FATAL_FAILURE(scratchtest::SetUp()) and ends its
// TearDown with scratchtest::TearDown().
#pragma once
#include "scratchdir.h"
#include <gtest/gtest.h>
#include <string>
#include <utility>

class scratchtest : public ::testing::Test {
protected:
    explicit scratchtest(std::string prefix) : prefix(std::move(prefix)) {}
    scratchdir scratch;
    std::string dir;   // the scratch directory, the working directory of the test

    void SetUp() override {
        ASSERT_TRUE(scratch.enter(prefix));
        dir = scratch.path.string();
    }
    void TearDown() override { ASSERT_TRUE(scratch.leave()); }
    std::string at(const std::string& name) const { return scratch.at(name); }

private:
    std::string prefix;
};
