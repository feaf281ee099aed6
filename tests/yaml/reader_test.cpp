/*
 * Drives yaml::Parse over small documents and checks what the resulting Node tree reports. The
 * checks cover scalar value, style, tag and starting line, null resolution, anchors and aliases,
 * and merge keys. For malformed input they compare the exact error text, including its line.
 * Describe is checked last as the short summary it gives of a node.
 */
#include "internal/yaml/reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/util/quote.hpp"

namespace {

using yaml::Node;
using yaml::Parse;

// The top node of a document that must have been read; the document must outlive the node.
Node rootOf(const std::expected<yaml::Document, util::Error>& document) {
  // ASSERT_* cannot be used in a function that returns a value, so a failed parse is recorded with
  // ADD_FAILURE and the process is ended, since there is no root to return.
  if (!document.has_value()) {
    ADD_FAILURE() << document.error().text;
    std::abort();
  }
  return *document->Root();
}

// Blank, whitespace-only and comment-only streams yield a document without a root. An explicit
// document marker or a null scalar yields a root that is null, including "---" followed directly
// by "...".
TEST(Parse, StreamsWithoutContent) {
  for (const std::string input : {"", "\n\n", "# only a comment\n", "  \n# x\n"}) {
    const auto document = Parse(input);
    ASSERT_TRUE(document.has_value()) << util::Quote(input);
    EXPECT_FALSE(document->Root().has_value()) << util::Quote(input);
  }
  for (const std::string input : {"---\n", "~\n", "--- null\n", "# x\n---\n...\n"}) {
    const auto document = Parse(input);
    ASSERT_TRUE(document.has_value()) << util::Quote(input);
    ASSERT_TRUE(document->Root().has_value()) << util::Quote(input);
    EXPECT_TRUE(document->Root()->IsNull()) << util::Quote(input);
  }
}

TEST(Parse, ScalarsKeepTheirValueStyleTagAndLine) {
  const auto document = Parse(
      "- plain\n"
      "- 'it''s'\n"
      "- \"a\\tb\"\n"
      "- |\n  x\n  y\n"
      "- >-\n  x\n  y\n"
      "- !!binary AAAA\n"
      "- ! 1\n"
      "- !local x\n"
      "- plain\n  continued\n");
  const Node root = rootOf(document);
  ASSERT_EQ(root.Size(), 9u);
  // The literal block keeps its final line break, while ">-" folds the break into a space and
  // strips the end; a continued plain scalar is joined with one space.
  const std::vector<std::string> values = {"plain", "it's", "a\tb", "x\ny\n",         "x y",
                                           "AAAA",  "1",    "x",    "plain continued"};
  const std::vector<yaml::ScalarStyle> styles = {
      yaml::ScalarStyle::plain,   yaml::ScalarStyle::singleQuoted, yaml::ScalarStyle::doubleQuoted,
      yaml::ScalarStyle::literal, yaml::ScalarStyle::folded,       yaml::ScalarStyle::plain,
      yaml::ScalarStyle::plain,   yaml::ScalarStyle::plain,        yaml::ScalarStyle::plain};
  // "!!binary" expands to the full kBinaryTag, a bare "!" stays "!", and a local tag keeps its
  // text; untagged items have an empty tag. Tagged scalars still report the plain style.
  const std::vector<std::string> tags = {"",  "",       "", "", "", std::string(yaml::kBinaryTag),
                                         "!", "!local", ""};
  const std::vector<std::size_t> lines = {1, 2, 3, 4, 7, 10, 11, 12, 13};
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(root.Item(i).Value(), values[i]) << i;
    EXPECT_EQ(root.Item(i).Style(), styles[i]) << i;
    EXPECT_EQ(root.Item(i).Tag(), tags[i]) << i;
    EXPECT_EQ(root.Item(i).Line(), lines[i]) << i;
  }
}

TEST(Parse, NullAndMergeKeyAsYamlDefinesThem) {
  const auto document =
      Parse("[~, null, Null, NULL, !!null x, '~', \"\", !!str null, nULL, !!null '']\n");
  const Node root = rootOf(document);
  std::vector<bool> nulls;
  for (std::size_t i = 0; i < root.Size(); ++i) nulls.push_back(root.Item(i).IsNull());
  // The tag decides before the text: quoted '~' and "" and a "!!str null" stay non-null, while
  // "!!null" makes even x and '' null. "nULL" is not one of the null spellings.
  EXPECT_EQ(nulls,
            (std::vector<bool>{true, true, true, true, true, false, false, false, false, true}));
  // A block sequence entry with nothing after the dash is a null item.
  const auto blockDocument = Parse("- \n- x\n");
  EXPECT_TRUE(rootOf(blockDocument).Item(0).IsNull());
}

TEST(Parse, AliasesShareTheNodeOfTheLatestAnchor) {
  const auto document = Parse("a: &x [1, 2]\nb: *x\nc: &x 3\nd: *x\n");
  const Node root = rootOf(document);
  EXPECT_EQ(*root.Get("a"), *root.Get("b"));
  EXPECT_EQ(root.Get("b")->Size(), 2u);
  EXPECT_EQ(root.Get("d")->Value(), "3");
  EXPECT_EQ(root.Get("d")->Line(), 3u);
}

TEST(Parse, AnAnchorRedefinedInsideItsNodeRefersToTheInnerNode) {
  // The inner "&a" replaces the outer one before "*a" is read, so the alias is not a
  // self-reference, and both it and the later "*a" resolve to x.
  const auto document = Parse("- &a [&a x, *a]\n- *a\n");
  const Node root = rootOf(document);
  EXPECT_EQ(root.Item(0).Item(1).Value(), "x");
  EXPECT_EQ(root.Item(1).Value(), "x");
}

TEST(Parse, MergeKeysAsYamlDefinesThem) {
  const auto document = Parse(
      "base: &base {x: 1, y: 2}\n"
      "more: &more {y: 20, z: 30}\n"
      "one: {<<: *base, y: 3}\n"
      "before: {y: 3, <<: *base}\n"
      "list: {<<: [*more, *base]}\n"
      "chain: {<<: {<<: *base, w: 0}}\n"
      "quoted: {'<<': *base}\n"
      "tagged: {!!merge x: *base}\n");
  const Node root = rootOf(document);
  auto value = [&](const char* mapping, const char* key) -> std::string {
    const auto found = root.Get(mapping)->Get(key);
    return found ? std::string(found->Value()) : "<absent>";
  };
  // Keys written in the mapping itself win wherever the "<<" stands, as "one" and "before" show.
  // In a merge list earlier mappings win, so "list" takes y from more (20) and x from base.
  EXPECT_EQ(value("one", "x"), "1");
  EXPECT_EQ(value("one", "y"), "3");
  EXPECT_EQ(value("before", "y"), "3");
  EXPECT_EQ(value("list", "y"), "20");
  EXPECT_EQ(value("list", "x"), "1");
  EXPECT_EQ(value("chain", "x"), "1");
  EXPECT_EQ(value("chain", "w"), "0");
  // A quoted '<<' is an ordinary key that holds the mapping, whereas an explicit !!merge tag makes
  // even a plain x a merge key.
  EXPECT_EQ(value("quoted", "x"), "<absent>");
  EXPECT_TRUE(root.Get("quoted")->Get("<<")->IsMapping());
  EXPECT_EQ(value("tagged", "y"), "2");

  std::vector<std::string> keys;
  for (const auto& [key, entry] : root.Get("one")->Entries()) {
    keys.push_back(std::string(key.Value()) + "=" + std::string(entry.Value()));
  }
  // Entries lists the mapping's own keys before merged ones, and the merged y is absent because y
  // is already present.
  EXPECT_EQ(keys, (std::vector<std::string>{"y=3", "x=1"}));
}

// Parsing stops after the first document, so syntax errors in later documents, even unclosed
// brackets or quotes, are never reported.
TEST(Parse, OnlyTheFirstDocumentIsRead) {
  for (const std::string input :
       {"a: 1\n---\nb: [\n", "a: 1\n...\n\"unclosed\n", "--- a\n--- b\n"}) {
    const auto document = Parse(input);
    ASSERT_TRUE(document.has_value()) << util::Quote(input) << ": " << document.error().text;
  }
}

struct Failure {
  std::string input;
  std::string error;
};

TEST(Parse, FailsWithTheLineOfTheProblem) {
  const std::vector<Failure> failures = {
      {"a: \"unclosed\n",
       "yaml: line 2: found unexpected end of stream (while scanning a quoted scalar at line 1)"},
      {"key: 'x\n",
       "yaml: line 2: found unexpected end of stream (while scanning a quoted scalar at line 1)"},
      {"a:\n  - x\n - y\n",
       "yaml: line 3: did not find expected key (while parsing a block mapping at line 1)"},
      {"a:\n\t- x\n",
       "yaml: line 2: found character that cannot start any token (while scanning for the next "
       "token at line 2)"},
      {"a: [x, y\n",
       "yaml: line 2: did not find expected ',' or ']' (while parsing a flow sequence at line 1)"},
      {"a: x\nb: \xFF\n", "yaml: line 2: invalid leading UTF-8 octet (#xFF)"},
      {"a: x\n\nb: x\x07\n", "yaml: line 3: control characters are not allowed (#x7)"},
      {"a: b: c\n", "yaml: line 1: mapping values are not allowed in this context"},
      {"- \"\\q\"\n",
       "yaml: line 1: found unknown escape character (while parsing a quoted scalar at line 1)"},
      {"a: 1\nb: 2\na: 3\n", "yaml: line 3: mapping key \"a\" already defined at line 1"},
      {"a: 1\n\"a\": 2\n", "yaml: line 2: mapping key \"a\" already defined at line 1"},
      {"- {x: 1, y: 2, x: 3}\n", "yaml: line 1: mapping key \"x\" already defined at line 1"},
      {"- *b\n", "yaml: line 1: unknown anchor \"b\""},
      {"- &a [*a]\n", "yaml: line 1: alias \"a\" is used inside the node of its own anchor"},
      {"a: {<<: 1}\n",
       "yaml: line 1: a merge key needs a mapping or a sequence of mappings as its value"},
      {"- &a {x: 1}\n- {<<: [*a, [1]]}\n",
       "yaml: line 2: a merge key needs a mapping or a sequence of mappings as its value"},
      {"a:\n  <<: ~\n",
       "yaml: line 2: a merge key needs a mapping or a sequence of mappings as its value"},
      // Two merge keys are two entries with the same key, whether bare or quoted.
      {"b: &b {x: 1}\nm:\n  <<: *b\n  <<: *b\n",
       "yaml: line 4: mapping key \"<<\" already defined at line 3"},
      {"b: &b {x: 1}\nm: {'<<': 1, <<: *b}\n",
       "yaml: line 2: mapping key \"<<\" already defined at line 2"},
  };
  // ASSERT_FALSE stops at the first input that parses, before error() would be read from a
  // document holding a value.
  for (const Failure& failure : failures) {
    const auto document = Parse(failure.input);
    ASSERT_FALSE(document.has_value()) << util::Quote(failure.input);
    EXPECT_EQ(document.error().text, failure.error) << util::Quote(failure.input);
  }
}

TEST(Parse, DuplicateKeysInLargeMappings) {
  std::string input;
  for (int i = 0; i < 100; ++i) input += "key" + std::to_string(i) + ": x\n";
  ASSERT_TRUE(Parse(input).has_value());
  input += "key42: y\n";
  const auto document = Parse(input);
  ASSERT_FALSE(document.has_value());
  EXPECT_EQ(document.error().text,
            "yaml: line 101: mapping key \"key42\" already defined at line 43");
}

TEST(Describe, NamesTheKindAndTheValue) {
  const auto document = Parse(
      "- {a: 1}\n- [1]\n- ~\n- 1\n- '1'\n- |\n  x\n- yes\n- 2024-01-01\n- word\n- <<\n"
      "- !!binary AAAA\n- !x y\n- 0.5\n- " +
      std::string(50, 'z') + "\n");
  const Node root = rootOf(document);
  // The word follows how the scalar resolves and its style: a quoted '1' is text, a block scalar
  // is block text, and tagged scalars show their tag. The 50-character value is cut to 40
  // characters followed by "...".
  const std::vector<std::string> descriptions = {"a mapping",
                                                 "a sequence",
                                                 "null",
                                                 "number \"1\"",
                                                 "quoted text \"1\"",
                                                 "block text \"x\\n\"",
                                                 "boolean \"yes\"",
                                                 "time stamp \"2024-01-01\"",
                                                 "text \"word\"",
                                                 "merge key \"<<\"",
                                                 "!!binary \"AAAA\"",
                                                 "!x \"y\"",
                                                 "number \"0.5\"",
                                                 "text \"" + std::string(40, 'z') + "\"..."};
  ASSERT_EQ(root.Size(), descriptions.size());
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    EXPECT_EQ(yaml::Describe(root.Item(i)), descriptions[i]) << i;
  }
}

}  // namespace
