/*
 * Checks that the control file's YAML text decodes into the three lists of a control record, or is
 * refused with an exact error message, and that a record encodes back to text. Table rows pair a
 * document with the record or error it must give, and each test walks its table. Values of the
 * wrong type are gathered under one heading with their line numbers. Syntax and duplicate-key
 * problems stop decoding at the first one found. The last tests bound the size of the error text
 * and the memory that aliases can claim.
 */
#include "internal/storage/drusk_control_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/util/quote.hpp"

namespace {

using entity::DruskControl;

// The record's brace order is pinout, custom_pinout, i2c_fast_mode, as the encoder test below also
// shows; empty braces mean all three lists are empty, which is what missing or null keys must also
// give.
struct Decoded {
  std::string yaml;
  DruskControl record;
};

// Rows cover empty documents, byte order marks, null and unknown keys, scalar styles, tags, flag
// words, anchors and merge keys; a key is matched only in its exact lower-case spelling, so
// "Pinout" is ignored, not refused.
const std::vector<Decoded> kDecoded = {
    // documents without content
    {"", {}},
    {"\n  \n# only comments\n\n", {}},
    {"~\n", {}},
    {"---\n", {}},
    {"--- null\n...\n", {}},
    // a byte order mark and CR LF line ends, as editors on other systems write them
    {"\xEF\xBB\xBFpinout: [a]\n", {{"a"}, {}, {}}},
    {"pinout:\r\n  - a\r\n  - |\r\n    x\r\n    y\r\n", {{"a", "x\ny\n"}, {}, {}}},
    // keys: missing, null, unknown, case
    {"pinout: [a]\n", {{"a"}, {}, {}}},
    {"pinout:\ncustom_pinout: ~\ni2c_fast_mode: null\n", {}},
    {"pinout: Null\ncustom_pinout: NULL\ni2c_fast_mode: []\n", {}},
    {"Pinout: [a]\nPINOUT: [b]\n", {}},
    {"other: {x: [1, {y: 2}]}\npinout: [a]\n\"custom_pinout\": [b]\n", {{"a"}, {"b"}, {}}},
    // null items are skipped in all three lists; quoted null words are texts
    {"custom_pinout:\n    - uart3\n    -\n    - spi1\n    - ~\n    - null\n    - Null\n"
     "    - NULL\n    - \"null\"\n    - ''\n    - \"\"\n",
     {{}, {"uart3", "spi1", "null", "", ""}, {}}},
    {"pinout: [~, a]\ni2c_fast_mode: [true, ~, false, null]\n", {{"a"}, {}, {true, false}}},
    // bare items stay the characters in the file
    {"pinout: [007, 1.50, true, 2024-01-01, yes, .inf, 1:20, <<, 0x1F]\n",
     {{"007", "1.50", "true", "2024-01-01", "yes", ".inf", "1:20", "<<", "0x1F"}, {}, {}}},
    {"pinout:\n    - uart3\n      spi1\n\n      pwm1\n", {{"uart3 spi1\npwm1"}, {}, {}}},
    // quoted and block items as YAML defines their value
    {"pinout: ['it''s', \"a\\tb\\u0444\\x41\", \"x\\\n   y\", 'a\n   b', \"\\U0001F600\"]\n",
     {{"it's", "a\tbфA", "xy", "a b", "\xF0\x9F\x98\x80"}, {}, {}}},
    {"pinout:\n  - |\n    a\n     b\n  - >-\n    a\n    b\n  - |+\n    a\n\n  - |2-\n     x\n",
     {{"a\n b\n", "a b", "a\n\n", " x"}, {}, {}}},
    // tags
    {"pinout: [!!binary /w==, !!binary '0A==', !!str 1, !!int 2, !custom x]\n",
     {{"\xFF", "\xD0", "1", "2", "x"}, {}, {}}},
    {"pinout:\n  - !!binary |\n    dWFy\n    dDM=\n", {{"uart3"}, {}, {}}},
    // flag words: new ones bare, older ones bare or quoted
    {"i2c_fast_mode: [true, True, TRUE, false, False, FALSE]\n",
     {{}, {}, {true, true, true, false, false, false}}},
    {"i2c_fast_mode: [y, Y, yes, Yes, YES, on, On, ON, n, N, no, No, NO, off, Off, OFF]\n",
     {{},
      {},
      {true, true, true, true, true, true, true, true, false, false, false, false, false, false,
       false, false}}},
    {"i2c_fast_mode: ['yes', \"On\", \"no\", 'OFF', !!bool true, !!str y]\n",
     {{}, {}, {true, true, false, false, true, true}}},
    {"i2c_fast_mode:\n    - yes\n    - On\n    - \"no\"\n", {{}, {}, {true, true, false}}},
    // anchors, aliases and merge keys
    {"defaults: &defaults\n  pinout: [&u uart3, spi1]\n  i2c_fast_mode: [true]\n"
     "flag: &t on\n<<: *defaults\ni2c_fast_mode: [false, *t]\ncustom_pinout: [*u, *u]\n",
     {{"uart3", "spi1"}, {"uart3", "uart3"}, {false, true}}},
    {"a: &a {pinout: [x]}\nb: &b {pinout: [y], custom_pinout: [z]}\n<<: [*a, *b]\n",
     {{"x"}, {"z"}, {}}},
    {"list: &l [p, q]\npinout: *l\ncustom_pinout: *l\n", {{"p", "q"}, {"p", "q"}, {}}},
};

// Each list is compared on its own so a failure names the list that differs; the ASSERT ends the
// loop at the first refused row, after printing the decoder's error.
TEST(DecodeDruskControl, ReadsTheDocumentAsYamlDefinesIt) {
  for (const Decoded& row : kDecoded) {
    const auto record = storage::DecodeDruskControl(row.yaml);
    ASSERT_TRUE(record.has_value()) << util::Quote(row.yaml) << "\n" << record.error().text;
    EXPECT_EQ(record->Pinout, row.record.Pinout) << util::Quote(row.yaml);
    EXPECT_EQ(record->CustomPinout, row.record.CustomPinout) << util::Quote(row.yaml);
    EXPECT_EQ(record->I2CFastMode, row.record.I2CFastMode) << util::Quote(row.yaml);
  }
}

// A document the decoder must refuse, and the exact error text it must give.
struct Refused {
  std::string yaml;
  std::string error;
};

// Heading shared by every type error; each problem follows on its own line, indented two spaces,
// as "line N: found …, expected …".
const std::string kTypes = "yaml: the document has values of the wrong type:";

// Type errors carry the kTypes heading, and one document may list several of them; duplicate keys
// and syntax faults give a single "yaml: line N:" message with no heading. The last row is the
// anchor document from kDecoded with "flag: &t on" moved below its use, so the alias "*t" names an
// anchor not yet defined.
const std::vector<Refused> kRefused = {
    // top level
    {"- a\n",
     kTypes + "\n  line 1: found a sequence, expected a mapping at the top of the document"},
    {"uart3\n", kTypes + "\n  line 1: found text \"uart3\", expected a mapping at the top of the "
                         "document"},
    {"--- 1\n", kTypes + "\n  line 1: found number \"1\", expected a mapping at the top of the "
                         "document"},
    // values of the keys
    {"pinout: uart3\n",
     kTypes + "\n  line 1: found text \"uart3\", expected a sequence as the value of \"pinout\""},
    {"custom_pinout: 1\n", kTypes + "\n  line 1: found number \"1\", expected a sequence as the "
                                    "value of \"custom_pinout\""},
    {"i2c_fast_mode:\n  a: true\n", kTypes + "\n  line 2: found a mapping, expected a sequence as "
                                             "the value of \"i2c_fast_mode\""},
    {"pinout: ''\n", kTypes +
                         "\n  line 1: found quoted text \"\", expected a sequence as the value "
                         "of \"pinout\""},
    // items
    {"pinout:\n  - [a]\n  - {a: b}\n",
     kTypes + "\n  line 2: found a sequence, expected a text as an item of \"pinout\""
              "\n  line 3: found a mapping, expected a text as an item of \"pinout\""},
    {"custom_pinout: [!!binary '@@@@', !!binary QQ, !!binary QQ==]\n",
     kTypes + "\n  line 1: found !!binary \"@@@@\", expected Base64 data"
              "\n  line 1: found !!binary \"QQ\", expected Base64 data"},
    {"i2c_fast_mode:\n  - 1\n  - 0\n  - \"true\"\n  - 'false'\n  - maybe\n  - [true]\n  - |\n"
     "    yes\n  - !!int 1\n",
     kTypes + "\n  line 2: found number \"1\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 3: found number \"0\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 4: found quoted text \"true\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 5: found quoted text \"false\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 6: found text \"maybe\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 7: found a sequence, expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 8: found block text \"yes\\n\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 10: found !!int \"1\", expected true or false as an item of "
              "\"i2c_fast_mode\""},
    // type errors of all three lists are gathered and listed by line
    {"i2c_fast_mode: [2]\npinout: 5\ncustom_pinout: [a, [b]]\n",
     kTypes + "\n  line 1: found number \"2\", expected true or false as an item of "
              "\"i2c_fast_mode\""
              "\n  line 2: found number \"5\", expected a sequence as the value of \"pinout\""
              "\n  line 3: found a sequence, expected a text as an item of \"custom_pinout\""},
    // duplicate keys and malformed documents stop at the first problem
    {"pinout: [a]\ncustom_pinout: []\npinout: [b]\n",
     "yaml: line 3: mapping key \"pinout\" already defined at line 1"},
    {"other: 1\nother: 2\n", "yaml: line 2: mapping key \"other\" already defined at line 1"},
    {"pinout: [a\n",
     "yaml: line 2: did not find expected ',' or ']' (while parsing a flow sequence at line 1)"},
    {"pinout:\n    - a\n  - b\n",
     "yaml: line 3: did not find expected key (while parsing a block mapping at line 1)"},
    {"pinout:\n\t- a\n",
     "yaml: line 2: found character that cannot start any token (while "
     "scanning for the next token at line 2)"},
    {"pinout: [\"a]\n",
     "yaml: line 2: found unexpected end of stream (while scanning a quoted scalar at line 1)"},
    {"pinout:\n  - a\n  - \xD0\n", "yaml: line 3: invalid trailing UTF-8 octet (#xA)"},
    {"pinout:\n  - a\x01\n", "yaml: line 2: control characters are not allowed (#x1)"},
    {"defaults: &defaults\n  pinout: [&u uart3, spi1]\n  i2c_fast_mode: [true]\n"
     "<<: *defaults\ni2c_fast_mode: [false, *t]\ncustom_pinout: [*u, *u]\nflag: &t on\n",
     "yaml: line 5: unknown anchor \"t\""},
};

// ASSERT_FALSE stops at the first row that is wrongly accepted, since error() would then have
// nothing to return.
TEST(DecodeDruskControl, RefusesDocumentsOfTheWrongShape) {
  for (const Refused& row : kRefused) {
    const auto record = storage::DecodeDruskControl(row.yaml);
    ASSERT_FALSE(record.has_value()) << util::Quote(row.yaml);
    EXPECT_EQ(record.error().text, row.error) << util::Quote(row.yaml);
  }
}

// A hostile file may hold millions of values of the wrong type: the error lists the first ten by
// line, in the order found among equal lines, and counts the rest.
TEST(DecodeDruskControl, ListsTheFirstTypeErrorsAndCountsTheRest) {
  std::string yaml = "i2c_fast_mode:\n";
  for (int line = 2; line <= 1001; ++line) yaml += "  - " + std::to_string(line) + "\n";
  yaml += "pinout: [[a], [b]]\n";
  const auto record = storage::DecodeDruskControl("custom_pinout: 7\n" + yaml);
  ASSERT_FALSE(record.has_value());
  std::string expected =
      kTypes +
      "\n  line 1: found number \"7\", expected a sequence as the value of \"custom_pinout\"";
  for (int line = 3; line <= 11; ++line) {
    expected += "\n  line " + std::to_string(line) + ": found number \"" +
                std::to_string(line - 1) +
                "\", expected true or false as an item of \"i2c_fast_mode\"";
  }
  // 1003 errors minus the 10 listed leaves the 993 counted.
  EXPECT_EQ(record.error().text, expected + "\n  and 993 more");
}

// Aliases may repeat a long text many times over: the lists may hold twice the document's size
// in text, and 1 MiB more.
TEST(DecodeDruskControl, AliasesThatWouldMakeTheListsHugeAreRefused) {
  // Each alias of the 64 KiB anchor adds 65536 bytes to pinout, so the list's size grows with the
  // alias count while the document grows only by four bytes per alias.
  const std::string text(64 * 1024, 'x');
  auto document = [&](int aliases) {
    std::string yaml = "base: &t " + text + "\npinout: [";
    for (int i = 0; i < aliases; ++i) yaml += "*t, ";
    return yaml + "*t]\n";
  };
  // Ten aliases plus the final one make 11 items, about 720 KB, under the limit of twice the
  // document (about 131 KB) plus 1 MiB.
  const auto modest = storage::DecodeDruskControl(document(10));
  ASSERT_TRUE(modest.has_value()) << modest.error().text;
  EXPECT_EQ(modest->Pinout.size(), 11u);
  // 101 aliases would make about 6.6 MB of text, well past a limit of about 1.18 MB.
  const std::string hostile = document(100);
  const auto refused = storage::DecodeDruskControl(hostile);
  ASSERT_FALSE(refused.has_value());
  // The limit in the message is worked out from the hostile document's own length, so the expected
  // text follows the document's exact size.
  EXPECT_EQ(refused.error().text, "yaml: excessive aliasing: the lists would hold more than " +
                                      std::to_string(2 * hostile.size() + (1 << 20)) +
                                      " bytes of text");
}

// Keys come out in a fixed order, each item on its own line as "    - ", and texts and flags are
// written bare except the empty text, which is quoted so it reads back as a text and not as null.
TEST(EncodeDruskControl, WritesEachListAsABlockOfItems) {
  const DruskControl record{{"uart3 spi1", "uart3"}, {"uart3", "spi1", ""}, {false, true, false}};
  EXPECT_EQ(storage::EncodeDruskControl(record),
            "pinout:\n    - uart3 spi1\n    - uart3\n"
            "custom_pinout:\n    - uart3\n    - spi1\n    - \"\"\n"
            "i2c_fast_mode:\n    - false\n    - true\n    - false\n");
  // An empty record still writes all three keys, each with an empty flow list, and not a null
  // value.
  EXPECT_EQ(storage::EncodeDruskControl({}), "pinout: []\ncustom_pinout: []\ni2c_fast_mode: []\n");
}

}  // namespace
