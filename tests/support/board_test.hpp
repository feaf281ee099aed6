#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

namespace testing_support {

// A test of the program on a copy of the example board in a temporary directory, its root.
class BoardTest : public testing::Test {
 protected:
  BoardTest() { CopyExampleBoard(root_.Path()); }

  // `relative` placed under the board's root.
  std::string path(const std::string& relative) const { return root_ / relative; }

  TempDir root_;
};

}  // namespace testing_support
