#pragma once

// Names for the cases of a parameterised test that CTest can select with -R: identifiers, where
// the printed form of a case may hold blanks, brackets or any byte.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "internal/util/ascii.hpp"

namespace testing_support {

// `text` as an identifier: its ASCII letters and digits, each run of other bytes one "_" between
// them.
inline std::string IdentifierOf(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    if (!util::IsAsciiAlnum(c)) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

// Names each case after its place in the table, which keeps the names apart, and its printed form
// (PrintTo), which says what it is: "3_help_set_pinout".
struct NumberedAfterPrint {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    const std::string printed = IdentifierOf(testing::PrintToString(info.param));
    return std::to_string(info.index) + (printed.empty() ? "" : "_" + printed);
  }
};

}  // namespace testing_support
