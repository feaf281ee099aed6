#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/yaml/reader.hpp"

// Hostile inputs end in an error or a result, never in a crash, a hang or unbounded memory. The
// CTest TIMEOUT of this executable turns a hang into a failure; nothing here measures time.

namespace {

std::string repeat(const std::string& piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string errorOf(const std::string& input) {
  const auto document = yaml::Parse(input);
  return document ? "no error" : document.error().text;
}

// "<prefix><number>", built by appending (GCC 12 warns wrongly about `"literal" + string`).
std::string numbered(const char* prefix, int number) {
  std::string out(prefix);
  out += std::to_string(number);
  return out;
}

// Nine levels of nine aliases each: about 10^9 nodes once expanded; with `merge` each level is
// a mapping that merges the level below nine times.
std::string billionLaughs(bool merge) {
  std::string input = "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int level = 1; level <= 9; ++level) {
    std::string items = numbered("*l", level - 1);
    for (int i = 1; i < 9; ++i) items += ", " + numbered("*l", level - 1);
    input += numbered("l", level);
    input += numbered(": &l", level);
    input += merge ? " {<<: [" : " [";
    input += items;
    input += merge ? "]}\n" : "]\n";
  }
  return input;
}

// A chain of `count` mappings, each merging the one before it and adding a key of its own.
std::string mergeChain(int count) {
  std::string input = "m0: &m0 {key: bottom}\n";
  for (int i = 1; i < count; ++i) {
    input += numbered("m", i);
    input += numbered(": &m", i);
    input += numbered(" {<<: *m", i - 1);
    input += numbered(", k", i);
    input += ": x}\n";
  }
  return input;
}

const std::string kExcessiveAliasing =
    "yaml: excessive aliasing: the aliases stand for more than 10000 nodes";

TEST(Hostile, BillionLaughsFailsFast) {
  EXPECT_EQ(errorOf(billionLaughs(false)), kExcessiveAliasing);
}

TEST(Hostile, BillionLaughsThroughMergeKeysFailsFast) {
  std::string input = billionLaughs(true);
  input.replace(0, input.find('\n'), "l0: &l0 {a: 1, b: 2, c: 3, d: 4}");
  EXPECT_EQ(errorOf(input), kExcessiveAliasing);
}

TEST(Hostile, ModestAliasingIsRead) {
  std::string input = "base: &base [" + repeat("x, ", 99) + "x]\n";
  input += "uses:\n" + repeat("  - *base\n", 90);
  const auto document = yaml::Parse(input);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  EXPECT_EQ(document->Root()->Get("uses")->Item(89).Size(), 100u);
}

const std::string kTooDeep = "yaml: line 1: collections nest deeper than 1000 levels";

TEST(Hostile, DeepNestingFailsAtTheLimit) {
  EXPECT_EQ(errorOf(repeat("[", 100000)), kTooDeep);
  EXPECT_EQ(errorOf(repeat("{a: ", 100000)), kTooDeep);
  EXPECT_EQ(errorOf(repeat("- ", 100000) + "x\n"), kTooDeep);
  EXPECT_EQ(errorOf(repeat("[", 1001) + repeat("]", 1001)), kTooDeep);
  std::string block;
  for (std::size_t depth = 0; depth < 1100; ++depth) block += std::string(depth, ' ') + "-\n";
  EXPECT_EQ(errorOf(block), "yaml: line 1001: collections nest deeper than 1000 levels");
}

TEST(Hostile, NestingUpToTheLimitIsRead) {
  const auto document = yaml::Parse(repeat("[", 1000) + repeat("]", 1000));
  ASSERT_TRUE(document.has_value()) << document.error().text;
  yaml::Node node = *document->Root();
  for (int depth = 1; depth < 1000; ++depth) node = node.Item(0);
  EXPECT_EQ(node.Size(), 0u);
}

TEST(Hostile, MergeChainsAreFollowedWithoutRecursion) {
  const std::string input = mergeChain(200) + "top: {<<: *m199}\n";
  const auto document = yaml::Parse(input);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  EXPECT_EQ(document->Root()->Get("top")->Get("key")->Value(), "bottom");
  EXPECT_EQ(document->Root()->Get("top")->Entries().size(), 200u);
}

TEST(Hostile, LongMergeChainsCountAsAliasing) {
  const std::string input = mergeChain(static_cast<int>(yaml::kMaxAnchors));
  EXPECT_EQ(errorOf(input).substr(0, 35), "yaml: excessive aliasing: the alias");
}

// Each distinct anchor or tag takes a table entry: a document naming more than the bound fails at
// the first one beyond it, and a name used again takes no new entry.
TEST(Hostile, ManyAnchorsAndTagsFailAtTheBound) {
  struct Row {
    std::string item;  // "@" stands for a number
    std::size_t bound;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"&a@ x", yaml::kMaxAnchors, "more than 10000 anchors"},
      {"!t@ x", yaml::kMaxTags, "more than 1000 tags"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    auto items = [&](std::size_t count) {
      std::string input = "list:\n";
      for (std::size_t i = 0; i < count; ++i) {
        std::string item = row.item;
        input += "- " + item.replace(item.find('@'), 1, std::to_string(i)) + "\n";
      }
      // The same names once more.
      return input + input.substr(6);
    };
    EXPECT_EQ(errorOf(items(row.bound)), "no error");
    EXPECT_EQ(errorOf(items(row.bound + 1)),
              "yaml: line " + std::to_string(row.bound + 2) + ": " + row.error);
  }
}

TEST(Hostile, LargeListIsRead) {
  const std::size_t items = 50'000'000 / 17;
  const std::string input = "pinout:\n" + repeat("    - uart3 spi1\n", items);
  const auto document = yaml::Parse(input);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  const auto list = document->Root()->Get("pinout");
  ASSERT_EQ(list->Size(), items);
  EXPECT_EQ(list->Item(items - 1).Value(), "uart3 spi1");
}

TEST(Hostile, LargeMappingsAndScalarsAreRead) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += numbered("key", i) + ": x\n";
  input += "long: " + std::string(20'000'000, 'y') + "\n";
  const auto document = yaml::Parse(input);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  EXPECT_EQ(document->Root()->Get("long")->Value().size(), 20'000'000u);
  EXPECT_EQ(document->Root()->Get("key199999")->Value(), "x");
}

}  // namespace
