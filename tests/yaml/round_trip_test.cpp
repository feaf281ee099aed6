/*
 * Writes texts with yaml::Writer, reads the output back with yaml::Parse and checks that every
 * text returns unchanged. Inputs include each single piece and pair of pieces, seeded random
 * combinations, blanks and breaks at both ends, and long texts. An empty list and flag lists with
 * awkward keys are covered too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "internal/util/quote.hpp"
#include "internal/yaml/base64.hpp"
#include "internal/yaml/reader.hpp"
#include "internal/yaml/writer.hpp"

namespace {

// The text that an item stands for, as the control file's reader takes it.
std::optional<std::string> itemText(const yaml::Node& item) {
  // A null or collection item gives nullopt, which never equals a string, so a text the reader
  // would take as null fails the comparison.
  if (!item.IsScalar() || item.IsNull()) return std::nullopt;
  // Items carrying the binary tag are compared after base64 decoding, not by their written value.
  if (item.Tag() == yaml::kBinaryTag) return yaml::DecodeBase64(item.Value());
  return std::string(item.Value());
}

// Writes `texts` as one list and reads them back; reports the first text that changed.
void expectRoundTrip(const std::vector<std::string>& texts) {
  yaml::Writer writer;
  writer.TextList("texts", texts);
  const auto document = yaml::Parse(writer.Text());
  ASSERT_TRUE(document.has_value()) << document.error().text << "\n" << writer.Text();
  const auto list = document->Root()->Get("texts");
  ASSERT_TRUE(list.has_value()) << writer.Text();
  // With no texts only the key's presence is checked, not the form of its value.
  if (texts.empty()) return;
  ASSERT_TRUE(list->IsSequence()) << writer.Text();
  ASSERT_EQ(list->Size(), texts.size()) << writer.Text();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The message adds the item form TextItem gives the text, which shows the form the writer
    // chose for it.
    ASSERT_EQ(itemText(list->Item(i)), texts[i])
        << "text " << util::Quote(texts[i]) << " written as "
        << util::Quote(yaml::TextItem(texts[i]));
  }
}

// Pieces that steer the writer's choice of form: indicators, blanks, breaks, escapes, words with a
// meaning of their own, characters that libyaml treats specially, and bytes that are not UTF-8.
const std::vector<std::string> kPieces = {
    "a",
    "Z",
    "uart3",
    " ",
    "  ",
    "\t",
    "\n",
    "\n\n",
    "\r",
    "\r\n",
    ":",
    ": ",
    "#",
    " #",
    "-",
    "- ",
    "?",
    "'",
    "\"",
    "\\",
    "~",
    "0",
    "1",
    "7",
    ".",
    "_",
    "e",
    "+",
    "x",
    "|",
    ">",
    "!",
    "!!",
    "&",
    "*",
    "%",
    "@",
    "`",
    "{",
    "}",
    "[",
    "]",
    ",",
    "---",
    "...",
    "<<",
    "null",
    "true",
    "yes",
    "No",
    "2024-01-01",
    "1:20",
    "0x1F",
    ".inf",
    "1e5",
    "10:20:30",
    "T",
    "Z",
    std::string("\0", 1),
    "\x01",
    "\a",
    "\b",
    "\v",
    "\f",
    "\x1B",
    "\x7F",
    "\xC2\x85",          // U+0085
    "\xC2\x9F",          // U+009F
    "\xC2\xA0",          // U+00A0
    "\xE2\x80\xA8",      // U+2028
    "\xE2\x80\xA9",      // U+2029
    "\xEF\xBB\xBF",      // U+FEFF
    "\xEF\xBF\xBE",      // U+FFFE
    "\xEF\xBF\xBF",      // U+FFFF
    "\xEF\xBF\xBD",      // U+FFFD
    "\xF0\x9F\x98\x80",  // U+1F600
    "\xF4\x8F\xBF\xBF",  // U+10FFFF
    "порт",
    "\xE3\x80\x80",
    "\xFF",
    "\xD0",
    "\xC0\xAF",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
    "\xE2\x80",
};

std::string randomText(std::mt19937& random) {
  std::string text;
  // 0 to 8 pieces, so the empty text is drawn too.
  const std::uint32_t pieces = random() % 9;
  for (std::uint32_t i = 0; i < pieces; ++i) text += kPieces[random() % kPieces.size()];
  return text;
}

// Covers every piece alone and every ordered pair, a piece with itself included. Each text is
// written both as a one-item list and inside a single list of all texts, so an item is tested
// alone and next to neighbours.
TEST(RoundTrip, EveryPieceAloneAndInPairs) {
  std::vector<std::string> texts;
  for (const std::string& first : kPieces) {
    texts.push_back(first);
    for (const std::string& second : kPieces) texts.push_back(first + second);
  }
  for (const std::string& text : texts) expectRoundTrip({text});
  expectRoundTrip(texts);
}

TEST(RoundTrip, GeneratedTexts) {
  std::mt19937 random(20240601);  // fixed: a failure must be reproducible
  std::vector<std::string> texts;
  for (int i = 0; i < 30000; ++i) texts.push_back(randomText(random));
  for (const std::string& text : texts) expectRoundTrip({text});
  expectRoundTrip(texts);
}

TEST(RoundTrip, BreaksAndBlanksAtBothEnds) {
  std::vector<std::string> texts;
  // 9 starts × 9 ends × 5 middles give 405 texts.
  const std::vector<std::string> ends = {"", " ", "\t", "\n", "\n\n", " \n", "\n ", "\t\n", "\r"};
  for (const std::string& before : ends) {
    for (const std::string& after : ends) {
      for (const char* middle : {"a", "a\nb", "a\n\nb", " a \n b ", "\n"}) {
        texts.push_back(before + middle + after);
      }
    }
  }
  for (const std::string& text : texts) expectRoundTrip({text});
  expectRoundTrip(texts);
}

TEST(RoundTrip, LongTexts) {
  std::mt19937 random(7);
  std::string line;
  // Only the first 30 pieces, all ASCII indicators, blanks and breaks, are drawn for the long
  // line.
  for (int i = 0; i < 20000; ++i) line += kPieces[random() % 30];
  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "line " + std::to_string(i) + "\n";
  std::string bytes;
  // Bytes of any value, so this text may contain sequences that are not valid UTF-8.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(random() % 256);
  // The line list also appears with two extra trailing breaks and with a leading break, where
  // breaks at the ends must survive.
  expectRoundTrip({std::string(100000, 'x'), line, lines, lines + "\n\n", "\n" + lines, bytes});
}

TEST(RoundTrip, EmptyList) {
  expectRoundTrip({});
}

TEST(RoundTrip, FlagsAndKeys) {
  yaml::Writer writer;
  // Flags come back as the plain words true and false. The key holding ": " and " #" and the key
  // "1" must be written so that Get finds each by its exact text.
  writer.FlagList("flags", {true, false, true});
  writer.TextList("key: with # indicators", std::vector<std::string>{"x"});
  writer.FlagList("1", {false});
  const auto document = yaml::Parse(writer.Text());
  ASSERT_TRUE(document.has_value()) << document.error().text;
  const auto flags = document->Root()->Get("flags");
  ASSERT_TRUE(flags.has_value());
  ASSERT_EQ(flags->Size(), 3u);
  EXPECT_EQ(flags->Item(0).Value(), "true");
  EXPECT_EQ(flags->Item(1).Value(), "false");
  EXPECT_TRUE(document->Root()->Get("key: with # indicators").has_value());
  EXPECT_TRUE(document->Root()->Get("1").has_value());
}

}  // namespace
