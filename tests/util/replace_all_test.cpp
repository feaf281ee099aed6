/*
 * Shows that ReplaceAll goes from the left and does not search its replacements again.
 */
#include "internal/util/replace_all.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Replacement {
  std::string text;
  std::string placeholder;
  std::string value;
  std::string result;
};

TEST(ReplaceAll, ReplacesEachOccurrenceOnceFromTheLeft) {
  const std::vector<Replacement> rows = {
      {"a @P@ b @P@", "@P@", "x", "a x b x"},
      {"@P@@P@", "@P@", "", ""},
      {"aaa", "aa", "b", "ba"},
      {"@P@", "@P@", "@P@@P@", "@P@@P@"},  // a replacement is not searched again
      {"no placeholder", "@P@", "x", "no placeholder"},
      {"text", "", "x", "text"},
      {"", "@P@", "x", ""},
  };
  for (const Replacement& row : rows) {
    EXPECT_EQ(util::ReplaceAll(row.text, row.placeholder, row.value), row.result)
        << row.text << " with " << row.placeholder << " as " << row.value;
  }
}

}  // namespace
