/*
 * Checks how yaml::ResolvePlain classifies unquoted scalar text against a table of accepted forms
 * and near misses. It then checks IsDecimalFloat at the overflow boundary, and finally the two
 * boolean word parsers. The float checks derive their expected answer from from_chars and strtod
 * rather than from hand-written results, so IsDecimalFloat must agree with the library on every
 * input, random ones included.
 */
#include "internal/yaml/resolve.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "internal/util/quote.hpp"

namespace {

using yaml::PlainKind;

// One table entry: a bare text and the kind ResolvePlain must report for it.
struct Row {
  std::string text;
  PlainKind kind;
};

// Bare texts of every kind that read back as something other than a text, with the near misses
// that must stay texts.
const std::vector<Row> kRows = {
    // null
    {"", PlainKind::null},
    {"~", PlainKind::null},
    {"null", PlainKind::null},
    {"Null", PlainKind::null},
    {"NULL", PlainKind::null},
    {"nULL", PlainKind::text},
    {"~~", PlainKind::text},
    // booleans, the older words included
    {"true", PlainKind::boolean},
    {"True", PlainKind::boolean},
    {"TRUE", PlainKind::boolean},
    {"false", PlainKind::boolean},
    {"False", PlainKind::boolean},
    {"FALSE", PlainKind::boolean},
    {"y", PlainKind::boolean},
    {"Y", PlainKind::boolean},
    {"yes", PlainKind::boolean},
    {"Yes", PlainKind::boolean},
    {"YES", PlainKind::boolean},
    {"n", PlainKind::boolean},
    {"N", PlainKind::boolean},
    {"no", PlainKind::boolean},
    {"No", PlainKind::boolean},
    {"NO", PlainKind::boolean},
    {"on", PlainKind::boolean},
    {"On", PlainKind::boolean},
    {"ON", PlainKind::boolean},
    {"off", PlainKind::boolean},
    {"Off", PlainKind::boolean},
    {"OFF", PlainKind::boolean},
    {"tRUE", PlainKind::text},
    {"yES", PlainKind::text},
    {"oN", PlainKind::text},
    {"t", PlainKind::text},
    {"f", PlainKind::text},
    // special numbers
    {".nan", PlainKind::number},
    {".NaN", PlainKind::number},
    {".NAN", PlainKind::number},
    {".inf", PlainKind::number},
    {".Inf", PlainKind::number},
    {".INF", PlainKind::number},
    {"+.inf", PlainKind::number},
    {"-.Inf", PlainKind::number},
    {"+.INF", PlainKind::number},
    {"+.nan", PlainKind::text},
    {".nAn", PlainKind::text},
    {"inf", PlainKind::text},
    {"nan", PlainKind::text},
    // the merge key
    {"<<", PlainKind::merge},
    {"<", PlainKind::text},
    {"<<<", PlainKind::text},
    // floats starting with a point
    {".5", PlainKind::number},
    {".5e-3", PlainKind::number},
    {".5E+3", PlainKind::number},
    {".", PlainKind::text},
    {".e5", PlainKind::text},
    {".5_0", PlainKind::text},
    {".5e999", PlainKind::text},
    {".5e-999", PlainKind::number},
    {"..5", PlainKind::text},
    // decimal integers
    {"0", PlainKind::number},
    {"1", PlainKind::number},
    {"-1", PlainKind::number},
    {"+1", PlainKind::number},
    {"1_000", PlainKind::number},
    {"+_1", PlainKind::number},
    {"_1", PlainKind::text},
    {"9223372036854775807", PlainKind::number},
    {"-9223372036854775808", PlainKind::number},
    {"18446744073709551615", PlainKind::number},
    // too large for an integer, still a float
    {"18446744073709551616", PlainKind::number},
    {"-", PlainKind::text},
    {"+", PlainKind::text},
    {"1a", PlainKind::text},
    {"1 ", PlainKind::text},
    {"1-2", PlainKind::text},
    // prefixed integers
    {"0x1F", PlainKind::number},
    {"0X1f", PlainKind::number},
    {"-0x10", PlainKind::number},
    {"0xFFFFFFFFFFFFFFFF", PlainKind::number},
    {"0x1_0000_0000_0000_0000", PlainKind::text},
    {"0x", PlainKind::text},
    {"0xG", PlainKind::text},
    {"0o17", PlainKind::number},
    {"0O17", PlainKind::number},
    {"0o8", PlainKind::text},
    {"0b101", PlainKind::number},
    {"0B1_01", PlainKind::number},
    {"0b2", PlainKind::text},
    {"007", PlainKind::number},
    {"0777", PlainKind::number},
    // 08 is no octal number but matches the float pattern
    {"08", PlainKind::number},
    {"0b", PlainKind::text},
    // floats
    {"1.50", PlainKind::number},
    {"1.", PlainKind::number},
    {"1e5", PlainKind::number},
    {"-1.5E-3", PlainKind::number},
    {"1_0.5", PlainKind::number},
    {"1e309", PlainKind::text},
    {"-1e309", PlainKind::text},
    {"1e-400", PlainKind::number},
    {"0e999999999999", PlainKind::number},
    {"1.7976931348623157e308", PlainKind::number},
    {"1e", PlainKind::text},
    {"1e+", PlainKind::text},
    {"1.2.3", PlainKind::text},
    {"1,5", PlainKind::text},
    // sexagesimal numbers
    {"1:20", PlainKind::number},
    {"-1:20:30", PlainKind::number},
    {"190:20:30.15", PlainKind::number},
    {"1_0:5", PlainKind::number},
    {"1:20.", PlainKind::number},
    {"1:20._5", PlainKind::number},
    {"1:60", PlainKind::text},
    {"1:7", PlainKind::number},
    {"1:", PlainKind::text},
    {":20", PlainKind::text},
    {"1:2:", PlainKind::text},
    {"1:234", PlainKind::text},
    {"12:34:56:78", PlainKind::text},
    {"a1:20", PlainKind::text},
    // time stamps
    {"2024-01-01", PlainKind::timestamp},
    {"2024-1-1", PlainKind::timestamp},
    {"2024-02-29", PlainKind::timestamp},
    {"2023-02-29", PlainKind::text},
    {"2000-02-29", PlainKind::timestamp},
    {"1900-02-29", PlainKind::text},
    {"2024-04-31", PlainKind::text},
    {"2024-13-01", PlainKind::text},
    {"2024-00-10", PlainKind::text},
    {"2024-01-00", PlainKind::text},
    {"24-01-01", PlainKind::text},
    {"2024-001-01", PlainKind::text},
    {"2024-01-01T10:20:30Z", PlainKind::timestamp},
    {"2024-01-01t1:2:3.123456789+03:00", PlainKind::timestamp},
    {"2024-01-01T10:20:30", PlainKind::text},
    {"2024-01-01T10:20Z", PlainKind::text},
    {"2024-01-01T10:20:30+0300", PlainKind::text},
    {"2024-01-01T10:20:30.Z", PlainKind::text},
    {"2024-01-01 10:20:30", PlainKind::timestamp},
    {"2024-01-01 10:20:30.5", PlainKind::timestamp},
    {"2024-01-01 10:20:30Z", PlainKind::text},
    {"2024-01-01  10:20:30", PlainKind::text},
    {"2024-01-01 ", PlainKind::text},
    {"2024-01-01x", PlainKind::text},
    // texts
    {"uart3", PlainKind::text},
    {"uart3 spi1", PlainKind::text},
    {"порт", PlainKind::text},
    {"it's", PlainKind::text},
    {"1.008 GHz", PlainKind::text},
    {"i2c1-fast-mode", PlainKind::text},
};

// The table pins several rules. Overflowing floats such as "1e309" stay text, while an underflow
// like "1e-400" is a number. A sexagesimal part after a colon must be below 60 with at most two
// digits: "1:7" passes, while "1:60" and "1:234" fail. Dates must exist on the calendar, so
// "2023-02-29" and "1900-02-29" are text.
TEST(ResolvePlain, ReadsEveryFormAsYamlDefinesIt) {
  for (const Row& row : kRows) {
    EXPECT_EQ(yaml::ResolvePlain(row.text), row.kind) << util::Quote(row.text);
  }
}

// What IsDecimalFloat must say for a text of the float form: whether the C++ library's parser
// reads it as a double, where an underflow (which strtod rounds to a finite value) still counts
// as a number and an overflow (which strtod rounds to infinity) does not.
bool libraryReadsAsDouble(const std::string& text) {
  // std::from_chars does not accept a leading '+', so it is skipped here; a leading '-' is parsed
  // by from_chars itself.
  const std::size_t sign = text.starts_with('+') ? 1 : 0;
  double value = 0;
  const auto result = std::from_chars(text.data() + sign, text.data() + text.size(), value);
  if (result.ec == std::errc()) return true;
  // On out-of-range, from_chars does not say which way the value failed, so strtod decides. It
  // yields infinity on overflow and a finite, possibly zero, value on underflow. strtod gets the
  // full text, sign included.
  return result.ec == std::errc::result_out_of_range &&
         !std::isinf(std::strtod(text.c_str(), nullptr));
}

TEST(IsDecimalFloat, DrawsTheOverflowLineWhereTheLibraryDoes) {
  // 2^1024 - 2^970: the least magnitude that rounds to infinity.
  const std::string limit =
      "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664901797"
      "75872070963302864166928879109465555478519404026306574886715058206819089020007083836762738548"
      "45817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711"
      "559699508093042880177904174497792";
  // Replacing limit's final digit 2 with 1 gives the integer one below the limit, which must still
  // read as a finite double.
  const std::string belowLimit = limit.substr(0, limit.size() - 1) + "1";
  // The same magnitudes appear in many shapes: with a sign, with leading or trailing zeros, with a
  // fraction, with the point or exponent moved, and with exponents too large for any integer type.
  const std::vector<std::string> texts = {
      limit,
      belowLimit,
      "-" + limit,
      limit + ".0000",
      belowLimit + ".99999999999999999999",
      "0.0" + limit + "e311",
      "00" + belowLimit,
      "1.7976931348623158e308",
      "1.797693134862315807937289714053e308",
      "1.797693134862315808e308",
      "1.8e308",
      "179.76931348623157e306",
      ".17976931348623159e309",
      "1e308",
      "10e308",
      "0.1e310",
      "+1e309",
      "1e-400",
      "-1e-400",
      "4.9e-324",
      "2e-324",
      "0.0",
      "0e999999999999",
      "1e999999999999999999999",
      "1e-999999999999999999999",
      "1.",
      ".5",
      "-.5e-3",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(yaml::IsDecimalFloat(text), libraryReadsAsDouble(text)) << text;
  }
}

// Each random text is 1–4 digits, a point, 1–20 digits and an exponent from 290 to 319. Its
// magnitude therefore spans roughly 10^290 to 10^323, both sides of the largest double, and about
// a quarter carry a minus sign.
TEST(IsDecimalFloat, AgreesWithTheLibraryOnRandomFloats) {
  // A fixed seed makes any failing text reproducible.
  std::mt19937 random(20240101);
  auto digits = [&](int most) {
    std::string out;
    // The digit count is random() % most plus one, so 1 to most digits.
    for (int n = static_cast<int>(random() % static_cast<unsigned>(most)) + 1; n > 0; --n)
      out += static_cast<char>('0' + random() % 10);
    return out;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    text += digits(4) + "." + digits(20) + "e" + std::to_string(290 + random() % 30);
    // ASSERT stops at the first disagreement instead of reporting thousands.
    ASSERT_EQ(yaml::IsDecimalFloat(text), libraryReadsAsDouble(text)) << text;
  }
}

// ParseBoolWord accepts only true and false in their allowed spellings, and ParseOldBoolWord only
// the older words such as On and N. Each gives nullopt for a word of the other family.
TEST(ResolvePlain, BooleanWordsGiveTheirValues) {
  EXPECT_EQ(yaml::ParseBoolWord("True"), true);
  EXPECT_EQ(yaml::ParseBoolWord("FALSE"), false);
  EXPECT_EQ(yaml::ParseBoolWord("yes"), std::nullopt);
  EXPECT_EQ(yaml::ParseOldBoolWord("On"), true);
  EXPECT_EQ(yaml::ParseOldBoolWord("N"), false);
  EXPECT_EQ(yaml::ParseOldBoolWord("true"), std::nullopt);
}

}  // namespace
