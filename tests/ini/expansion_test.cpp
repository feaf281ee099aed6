#include "internal/ini/expansion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/ini/reader.hpp"
#include "internal/util/quote.hpp"

namespace {

struct Expansion {
  std::string file;  // the key "v" is expanded
  std::string expanded;
};

std::expected<std::string, util::Error> expandV(const std::string& file) {
  const auto document = ini::Read(file);
  if (!document) return std::unexpected(document.error());
  const auto key = document->Default().Lookup("v");
  if (!key) return std::unexpected(key.error());
  return ini::Expand(document->Default(), *key);
}

// A chain v -> k1 -> k2 -> ... -> k`length`, the last key holding "end".
std::string chain(int length) {
  std::string file = "v=%(k1)s\n";
  for (int i = 1; i < length; ++i) {
    file.append("k").append(std::to_string(i)).append("=%(k");
    file.append(std::to_string(i + 1)).append(")s\n");
  }
  return file.append("k").append(std::to_string(length)).append("=end\n");
}

TEST(Expansion, ResolvesReferencesAsFarAsTheyGo) {
  const std::vector<Expansion> rows = {
      {"v=plain 100%\n", "plain 100%"},
      {"other=ttyS0\nv=%(other)s\n", "ttyS0"},
      {"v=[%(a)s|%(a)s]\na=x\n", "[x|x]"},
      {"v=%(b)s\nb=%(c)s-%(c)s\nc=z\n", "z-z"},
      {"v=%(my key)s\n`my key`=spaced\n", "spaced"},
      // Stops at the first reference to a missing name, leaving it and all later ones.
      {"v=%(nope)s %(a)s\na=x\n", "%(nope)s %(a)s"},
      {"v=%(a)s %(nope)s %(a)s\na=x\n", "x %(nope)s x"},
      // Not references: an empty name, no "s", no closing parenthesis.
      {"v=%()s %(a)x %(a\na=x\n", "%()s %(a)x %(a"},
      // The name runs to the first ")", so "%(%(a)s" names the missing key "%(a".
      {"v=%(%(a)s)s\na=x\n", "%(%(a)s)s"},
      // A key may name itself: its stored value goes in, for at most 99 replacements.
      {"v=x%(v)s\n", std::string(100, 'x') + "%(v)s"},
      {chain(99), "end"},
      {chain(100), "%(k100)s"},
  };
  for (const Expansion& row : rows) {
    SCOPED_TRACE(util::Quote(row.file));
    const auto expanded = expandV(row.file);
    ASSERT_TRUE(expanded.has_value()) << expanded.error().text;
    EXPECT_EQ(*expanded, row.expanded);
  }
}

TEST(Expansion, StopsAtOneMebibyte) {
  const std::string error =
      "expanding the value of key \"v\": the result would exceed 1048576 bytes";
  for (const std::string& file : {
           std::string("v=%(v)s%(v)s\n"),
           "v=%(a)s\na=" + std::string(ini::kMaxExpandedSize + 1, 'x') + "\n",
           "v=" + std::string(ini::kMaxExpandedSize, 'x') + "%(a)s\na=1\n",
       }) {
    SCOPED_TRACE(file.substr(0, 40));
    const auto expanded = expandV(file);
    ASSERT_FALSE(expanded.has_value());
    EXPECT_EQ(expanded.error().text, error);
  }
  const auto fits = expandV("v=%(a)s\na=" + std::string(ini::kMaxExpandedSize, 'x') + "\n");
  ASSERT_TRUE(fits.has_value()) << fits.error().text;
  EXPECT_EQ(fits->size(), ini::kMaxExpandedSize);
}

}  // namespace
