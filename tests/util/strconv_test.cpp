/*
 * Checks the string conversions and hex output. ParseInt64 and ParseUint8 take ASCII decimal
 * digits only; on failure they give a whole error text, naming the function and the quoted input,
 * that the tests match exactly. ParseBool takes twelve spellings, and AppendHex pads its output
 * with zeros.
 */
#include "internal/util/strconv.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One input and either its value or the exact error text.
template <typename T>
struct ParseCase {
  std::string text;
  T value;            // when `error` is empty
  std::string error;  // the whole error text, or empty for success
};

// Runs `parse` on each case and compares it with its value or its error.
template <typename T, typename Parse>
void ExpectParses(const std::vector<ParseCase<T>>& cases, Parse parse) {
  for (const auto& [text, value, error] : cases) {
    const auto result = parse(text);
    if (error.empty()) {
      // An ASSERT here returns from this helper, so the cases after a wrong success or failure are
      // not run. Reading the value or the error of the wrong kind of result is never reached.
      ASSERT_TRUE(result.has_value()) << "\"" << text << "\": " << result.error().text;
      EXPECT_EQ(*result, value) << "\"" << text << "\"";
    } else {
      ASSERT_FALSE(result.has_value()) << "\"" << text << "\"";
      EXPECT_EQ(result.error().text, error);
    }
  }
}

// The limits of int64, used for the cases at the edge of the range.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A leading + or - and any number of leading zeros are accepted, so the 41-character text still
// gives kMax, and "-0" gives 0.
TEST(ParseInt64, AcceptsSignedDecimalsInRange) {
  ExpectParses<std::int64_t>(
      {
          {"0", 0, ""},
          {"2", 2, ""},
          {"+2", 2, ""},
          {"-2", -2, ""},
          {"02", 2, ""},
          {"-0", 0, ""},
          {"9223372036854775807", kMax, ""},
          {"-9223372036854775808", kMin, ""},
          {"+0000000000000000000009223372036854775807", kMax, ""},
      },
      util::ParseInt64);
}

// Blanks, a trailing newline, a decimal point, a 0x prefix, underscores, a double sign and
// non-ASCII digits are syntax errors. The input is printed in the message as Quote would print it.
// A value one past either bound is out of range, and so is a number too large even for 64 unsigned
// bits.
TEST(ParseInt64, RejectsOtherFormsAndValuesOutOfRange) {
  auto syntax = [](const std::string& quoted) {
    return "ParseInt: parsing " + quoted + ": invalid syntax";
  };
  auto range = [](const std::string& quoted) {
    return "ParseInt: parsing " + quoted + ": value out of range";
  };
  ExpectParses<std::int64_t>(
      {
          {"", 0, syntax(R"("")")},
          {"+", 0, syntax(R"("+")")},
          {"-", 0, syntax(R"("-")")},
          {" 2", 0, syntax(R"(" 2")")},
          {"2\n", 0, syntax(R"("2\n")")},
          {"2.0", 0, syntax(R"("2.0")")},
          {"0x10", 0, syntax(R"("0x10")")},
          {"1_000", 0, syntax(R"("1_000")")},
          {"+-1", 0, syntax(R"("+-1")")},
          {"Custom", 0, syntax(R"("Custom")")},
          {"два", 0, syntax(R"("два")")},
          {"\xD9\xA3", 0, syntax(R"("٣")")},  // an Arabic-Indic digit is no ASCII digit
          {"9223372036854775808", 0, range(R"("9223372036854775808")")},
          {"-9223372036854775809", 0, range(R"("-9223372036854775809")")},
          {"18446744073709551626", 0, range(R"("18446744073709551626")")},
      },
      util::ParseInt64);
}

// Unlike ParseInt64, any sign is rejected, + included. Leading zeros are allowed, and any value
// above 255 is out of range under the name ParseUint.
TEST(ParseUint8, AcceptsZeroTo255) {
  ExpectParses<std::uint8_t>(
      {
          {"0", 0, ""},
          {"7", 7, ""},
          {"007", 7, ""},
          {"255", 255, ""},
          {"0000255", 255, ""},
          {"", 0, R"(ParseUint: parsing "": invalid syntax)"},
          {"+1", 0, R"(ParseUint: parsing "+1": invalid syntax)"},
          {"-1", 0, R"(ParseUint: parsing "-1": invalid syntax)"},
          {"1 ", 0, R"(ParseUint: parsing "1 ": invalid syntax)"},
          {"256", 0, R"(ParseUint: parsing "256": value out of range)"},
          {"1000", 0, R"(ParseUint: parsing "1000": value out of range)"},
      },
      util::ParseUint8);
}

// Only these twelve spellings are accepted. Other mixes of case, such as "tRUE", and a trailing
// blank are syntax errors.
TEST(ParseBool, AcceptsTheTwelveForms) {
  std::vector<ParseCase<bool>> cases;
  for (const char* text : {"1", "t", "T", "TRUE", "true", "True"})
    cases.push_back({text, true, ""});
  for (const char* text : {"0", "f", "F", "FALSE", "false", "False"}) {
    cases.push_back({text, false, ""});
  }
  for (const char* text : {"", "tRUE", "yes", "on", "true ", "2", "истина"}) {
    cases.push_back(
        {text, false, "ParseBool: parsing \"" + std::string(text) + "\": invalid syntax"});
  }
  ExpectParses<bool>(cases, util::ParseBool);
}

// AppendHex's arguments and the text it should add.
struct HexRow {
  std::uint32_t value;
  std::size_t digits;
  util::HexLetters letters;
  std::string text;
};

// Zeros pad the output up to `digits`, but a longer value is never cut. For example, 0x1F600 asked
// for in 4 digits gives five, and 0 with 0 digits still gives "0".
TEST(AppendHex, PadsToTheDigitsAndNeverCuts) {
  using util::HexLetters;
  const std::vector<HexRow> rows = {
      {0, 1, HexLetters::capital, "0"},
      {0, 0, HexLetters::small, "0"},
      {0xAB, 2, HexLetters::small, "ab"},
      {0xAB, 4, HexLetters::capital, "00AB"},
      {0x1F600, 4, HexLetters::capital, "1F600"},
      {0xFFFFFFFF, 1, HexLetters::small, "ffffffff"},
      {0x7F, 10, HexLetters::small, "000000007f"},
  };
  for (const HexRow& row : rows) {
    // Starting from "x" shows that AppendHex adds to the string and keeps what was there.
    std::string out = "x";
    util::AppendHex(out, row.value, row.digits, row.letters);
    EXPECT_EQ(out, "x" + row.text) << row.value << " in " << row.digits << " digits";
  }
}

}  // namespace
