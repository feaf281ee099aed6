/*
 * Checks ParseOverlays on fixed lines, field by field, and checks that composing the parsed record
 * with String() gives the expected line once Unicode space is trimmed from its ends. Each Example
 * pairs a line with the record it must parse into and the composed line. The parameterized suite
 * runs one test per example and names it through PrintTo and NumberedAfterPrint. Two plain tests
 * call String() on records built by hand, including ones that parsing would not produce.
 */
#include "internal/helpers/overlays_parser.hpp"

#include <gtest/gtest.h>

#include "internal/util/space.hpp"
#include "tests/support/test_names.hpp"

namespace {

using entity::Overlays;

// The record's I2C list has one slot per bus, in the order 1, 2, 3, and a slot is empty where the
// line lacks that token, as in {"", kI2C2, ""}.
struct Example {
  std::string line;
  Overlays record;
  std::string written;  // the composed line after the store's trimming
};

// Names each example after its line in test listings.
void PrintTo(const Example& example, std::ostream* out) {
  *out << "[" << example.line << "]";
}

class OverlaysExamples : public testing::TestWithParam<Example> {};

// Comparing field by field makes a failure name the wrong field, which a whole-record comparison
// would not.
TEST_P(OverlaysExamples, ParsesAndComposes) {
  const Example& example = GetParam();
  const auto parsed = helpers::ParseOverlays(example.line);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->MaximumFrequency, example.record.MaximumFrequency);
  EXPECT_EQ(parsed->ThrottlingProfile, example.record.ThrottlingProfile);
  EXPECT_EQ(parsed->Interfaces, example.record.Interfaces);
  EXPECT_EQ(parsed->I2CFastMode, example.record.I2CFastMode);
  // Trimming removes the blanks that empty fields leave at the ends; an empty record, for one,
  // composes to "  " and trims to "".
  EXPECT_EQ(util::TrimUnicodeSpace(parsed->String()), example.written);
}

const std::string kI2C1 = "i2c1-fast-mode";
const std::string kI2C2 = "i2c2-fast-mode";
const std::string kI2C3 = "i2c3-fast-mode";

// Among these, "1008GHz uart3 1416GHz" shows that the last frequency wins. "1.2GHz uart3" leaves
// "1." as an interface once "2GHz" is taken. "profile-ver1200GHz" loses its frequency first, and
// what is left, "profile-ver", is then only an interface.
INSTANTIATE_TEST_SUITE_P(
    Lines, OverlaysExamples,
    testing::Values(
        Example{"1416GHz profile-ver2 uart3 spi1 i2c1-fast-mode i2c3-fast-mode",
                {"1416GHz", "profile-ver2", {"uart3", "spi1"}, {kI2C1, "", kI2C3}},
                "1416GHz profile-ver2 uart3 spi1 i2c1-fast-mode i2c3-fast-mode"},
        Example{"i2c3-fast-mode uart3 1200GHz",
                {"1200GHz", "", {"uart3"}, {"", "", kI2C3}},
                "1200GHz  uart3 i2c3-fast-mode"},
        Example{
            "uart3 i2c2-fast-mode", {"", "", {"uart3"}, {"", kI2C2, ""}}, "uart3 i2c2-fast-mode"},
        Example{"1200GHz i2c2-fast-mode",
                {"1200GHz", "", {}, {"", kI2C2, ""}},
                "1200GHz   i2c2-fast-mode"},
        Example{"1200GHz i2c1-fast-mode",
                {"1200GHz", "", {}, {kI2C1, "", ""}},
                "1200GHz  i2c1-fast-mode"},
        Example{"", {"", "", {}, {"", "", ""}}, ""},
        Example{
            "1008GHz uart3 1416GHz", {"1416GHz", "", {"uart3"}, {"", "", ""}}, "1416GHz  uart3"},
        Example{"ai2c1-fast-modeb", {"", "", {"ab"}, {kI2C1, "", ""}}, "ab i2c1-fast-mode"},
        Example{"profile-ver1200GHz",
                {"1200GHz", "", {"profile-ver"}, {"", "", ""}},
                "1200GHz  profile-ver"},
        Example{"1.2GHz uart3", {"2GHz", "", {"1.", "uart3"}, {"", "", ""}}, "2GHz  1. uart3"},
        // Separators: tabs, line ends and form feeds split tokens, a vertical tab does not.
        Example{"uart3\tspi1\r\nfoo\fbar\vbaz",
                {"", "", {"uart3", "spi1", "foo", "bar\vbaz"}, {}},
                "uart3 spi1 foo bar\vbaz"},
        // Look-alikes of the special tokens are interfaces.
        Example{"GHz 12ghz profile-ver I2C1-fast-mode порт.1",
                {"", "", {"GHz", "12ghz", "profile-ver", "I2C1-fast-mode", "порт.1"}, {}},
                "GHz 12ghz profile-ver I2C1-fast-mode порт.1"},
        Example{"profile-ver1 x profile-ver2 i2c2-fast-mode i2c2-fast-mode",
                {"", "profile-ver2", {"x"}, {"", kI2C2, ""}},
                "profile-ver2 x i2c2-fast-mode"},
        // A deletion that joins its two sides into a new special token takes that one out too,
        // so no interface is a special token and the written line reads back the same.
        Example{"1GH1GHzz", {"1GHz", "", {}, {}}, "1GHz"},
        Example{"1GHi2c1-fast-modez uart3",
                {"1GHz", "", {"uart3"}, {kI2C1, "", ""}},
                "1GHz  uart3 i2c1-fast-mode"},
        Example{"i2c1-fasti2c1-fast-mode-mode", {"", "", {}, {kI2C1, "", ""}}, "i2c1-fast-mode"},
        Example{"i2c1-fast-i2c2-fast-modemode",
                {"", "", {}, {kI2C1, kI2C2, ""}},
                "i2c1-fast-mode i2c2-fast-mode"},
        Example{"profile-i2c3-fast-modever1 x",
                {"", "profile-ver1", {"x"}, {"", "", kI2C3}},
                "profile-ver1 x i2c3-fast-mode"},
        Example{"1200GHi2c2-fast-modez i2c!-fastprofile-ver-mode",
                {"1200GHz", "profile-ver-mode", {"i2c!-fast"}, {"", kI2C2, ""}},
                "1200GHz profile-ver-mode i2c!-fast i2c2-fast-mode"}),
    testing_support::NumberedAfterPrint{});

// String() writes each interface as it stands. An interface holding a space reads as two, and an
// empty one still takes its place, which leaves two blanks before the I2C token.
TEST(OverlaysString, ComposesRecordsThatTheModelChanged) {
  Overlays several{"1368GHz", "profile-ver1", {"uart3 spi1"}, {}};
  EXPECT_EQ(several.String(), "1368GHz profile-ver1 uart3 spi1");
  Overlays emptyInterface{"1368GHz", "profile-ver1", {""}, {kI2C1, "", ""}};
  EXPECT_EQ(emptyInterface.String(), "1368GHz profile-ver1  i2c1-fast-mode");
}

// Even with every field empty, the composed line keeps its blanks between fields.
TEST(OverlaysString, EmptyRecordIsTwoBlanks) {
  EXPECT_EQ(Overlays{}.String(), "  ");
}

}  // namespace
