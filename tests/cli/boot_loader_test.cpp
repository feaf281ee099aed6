// What the boot loader reads from the boot environment file: a set refuses, writing no file, a
// value that it would read otherwise than the get then prints, and a key that a later section
// holds; lines of other keys that a person wrote keep what the boot loader reads in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "internal/storage/boot_loader.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/replace_all.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::ReadFile;

const std::string kEnv = "boot/druskEnv.txt";
const std::string kControl = "etc/drusk-control/drusk-control.yml";
const std::string kPinoutState = "etc/drusk-control/drusk-pinout";
const std::string kExampleOverlays = "overlays=1368GHz profile-ver1 uart3 spi1 i2c1-fast-mode\n";

// The example board's boot environment with `line` (a whole line) in place of its overlays line.
std::string envWithOverlays(const std::string& line) {
  const std::string example = ReadFile(std::string(DRUSK_SOURCE_DIR) + "/examples/board/" + kEnv);
  return util::ReplaceAll(example, kExampleOverlays, line);
}

// The example board's control file with pin-outs and custom ports of its own.
std::string controlFile(const std::string& pinout2, const std::vector<std::string>& customPorts) {
  std::string text = "pinout:\n    - uart3 spi1\n    - " + util::Quote(pinout2) +
                     "\n    - uart1 uart2 uart3\ncustom_pinout:\n";
  for (const std::string& port : customPorts) text += "    - " + util::Quote(port) + "\n";
  return text + "i2c_fast_mode:\n    - true\n    - false\n    - false\n";
}

// Files of a board by their paths under its root, and their bytes.
using Files = std::map<std::string, std::string>;

// Every file of the board under `root` and its bytes, directories as names alone; the run lock
// that a set takes is no file of the board.
Files snapshot(const std::string& root) {
  Files files;
  for (const std::string top : {"boot", "etc"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/" + top)) {
      const std::string relative = entry.path().lexically_relative(root).string();
      files[relative] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "(directory)";
    }
  }
  return files;
}

// A board set up from the example one with some files replaced.
class Board {
 public:
  explicit Board(const Files& files) {
    testing_support::CopyExampleBoard(root_.Path());
    for (const auto& [relative, content] : files)
      testing_support::WriteFile(root_ / relative, content);
  }

  testing_support::Outcome Run(const std::vector<std::string>& args) const {
    return testing_support::RunTool(root_.Path(), args);
  }
  Files Snapshot() const { return snapshot(root_.Path()); }
  std::string Read(const std::string& relative) const { return ReadFile(root_ / relative); }

 private:
  testing_support::TempDir root_;
};

// A set that must fail: the board's files, the command and the error text behind the prefix.
struct Refusal {
  Files files;
  std::vector<std::string> args;
  std::string error;
};

void expectRefused(const Refusal& row) {
  SCOPED_TRACE(testing::PrintToString(row.args));
  const Board board(row.files);
  const auto before = board.Snapshot();
  const auto outcome = board.Run(row.args);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(testing_support::FatalMessage(outcome.err),
            "При выполнении команды " + row.args.front() + " произошла ошибка: " + row.error);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(board.Snapshot(), before);
}

// The error for `text`, which the boot loader would read otherwise for the reason `why`.
std::string misread(const std::string& text, const std::string& why) {
  return "загрузчик прочёл бы " + util::Quote(text) + " иначе, чем drusk-control: " + why;
}

const std::string kControlCharacter = "в нём есть управляющий символ";
const std::string kHash = "в нём есть знак \"#\"";
const std::string kSemicolon = "в нём есть знак \";\"";
const std::string kBackquote = "в нём есть обратная кавычка";
const std::string kBackslash = "в нём есть обратная косая черта, которую загрузчик отбрасывает";
const std::string kEdgeSpace =
    "по краям стоит пробельный символ, который drusk-control отбрасывает при чтении";
const std::string kQuotePair =
    "по краям стоят парные кавычки, которые drusk-control снимает при чтении";
const std::string kTripleQuote =
    "в начале стоят три двойные кавычки, которые drusk-control читает как открывающие";
const std::string kReference =
    "в нём есть ссылка вида %(имя)s, которую drusk-control заменяет значением ключа";

// The values that the boot loader reads otherwise than drusk-control, each with its reason.
struct UnsafeValue {
  std::string value;
  std::string why;
};

const std::vector<UnsafeValue> kUnsafeValues = {
    {"tty\nS0", kControlCharacter},
    {"ttyS0\r", kControlCharacter},
    {"a\tb", kControlCharacter},
    {"a#b", kHash},
    {"a;b", kSemicolon},
    {"a`b", kBackquote},
    {"a\\b", kBackslash},
    {" ttyS0", kEdgeSpace},
    {"ttyS0 ", kEdgeSpace},
    {"\xC2\xA0ttyS0", kEdgeSpace},
    {"\"ttyS0\"", kQuotePair},
    {"'ttyS0'", kQuotePair},
    {"\"\"\"ttyS0", kTripleQuote},
    {"%(loglevel)s", kReference},
    {"%(console)s%(console)s", kReference},
};

TEST(BootLoaderRules, SetConsoleRefusesWhatTheBootLoaderReadsOtherwise) {
  for (const UnsafeValue& unsafe : kUnsafeValues) {
    expectRefused({{}, {"set-console", unsafe.value}, misread(unsafe.value, unsafe.why)});
  }
}

// The interface reaches the boot loader with the next "set-pinout custom", whatever the active
// pin-out is now, so it is refused before the control file changes either way.
TEST(BootLoaderRules, SetCustomPortRefusesWhatTheBootLoaderReadsOtherwise) {
  for (const std::string pinout : {"1", "custom"}) {
    for (const UnsafeValue& unsafe : kUnsafeValues) {
      expectRefused({{{kPinoutState, pinout}},
                     {"set-custom-port", "3", unsafe.value},
                     misread(unsafe.value, unsafe.why)});
    }
  }
}

// A pin-out's text is checked where it ends up: its characters wherever they stand, and the
// overlays line as a whole (blanks at the ends of one text only separate names there).
TEST(BootLoaderRules, SetPinoutRefusesAPinoutTheBootLoaderReadsOtherwise) {
  const std::string shortLine = envWithOverlays("overlays=uart3\n");
  const std::vector<Refusal> rows = {
      {{{kControl, controlFile("uart3\tspi1", {"x"})}},
       {"set-pinout", "2"},
       misread("uart3\tspi1", kControlCharacter)},
      {{{kControl, controlFile("uart3 a#b", {"x"})}},
       {"set-pinout", "2"},
       misread("uart3 a#b", kHash)},
      {{{kControl, controlFile("uart3 a;b", {"x"})}},
       {"set-pinout", "2"},
       misread("uart3 a;b", kSemicolon)},
      {{{kControl, controlFile("a`b", {"x"})}}, {"set-pinout", "2"}, misread("a`b", kBackquote)},
      {{{kControl, controlFile("a\\b", {"x"})}}, {"set-pinout", "2"}, misread("a\\b", kBackslash)},
      {{{kControl, controlFile("\"uart3 spi1\"", {"x"})}, {kEnv, shortLine}},
       {"set-pinout", "2"},
       misread("\"uart3 spi1\"", kQuotePair)},
      {{{kControl, controlFile("\"\"\"uart3", {"x"})}, {kEnv, shortLine}},
       {"set-pinout", "2"},
       misread("\"\"\"uart3", kTripleQuote)},
      {{{kControl, controlFile("%(console)s", {"x"})}},
       {"set-pinout", "2"},
       misread("1368GHz profile-ver1 %(console)s i2c1-fast-mode", kReference)},
      // The custom ports, edited by hand, as "set-pinout custom" joins them.
      {{{kControl, controlFile("x", {"uart3", "a;b", ""})}},
       {"set-pinout", "custom"},
       misread("uart3 a;b", kSemicolon)},
      {{{kControl, controlFile("x", {"a\\b"})}},
       {"set-pinout", "custom"},
       misread("a\\b", kBackslash)},
      {{{kControl, controlFile("x", {"\"uart3", "spi1\""})}, {kEnv, shortLine}},
       {"set-pinout", "custom"},
       misread("\"uart3 spi1\"", kQuotePair)},
  };
  for (const Refusal& row : rows) expectRefused(row);
}

// The line as it would be written, edited by hand and with the I2C tokens that the set makes, is
// checked before the control file changes.
TEST(BootLoaderRules, SetI2CFastModeRefusesAnOverlaysLineTheBootLoaderReadsOtherwise) {
  const std::vector<std::string> on = {"set-i2c-fast-mode", "2", "true"};
  const std::vector<std::string> off = {"set-i2c-fast-mode", "1", "false"};
  const std::vector<Refusal> rows = {
      {{{kEnv, envWithOverlays("overlays=uart3\vspi1\n")}},
       on,
       misread("uart3\vspi1", kControlCharacter)},
      {{{kEnv, envWithOverlays("overlays=`uart3 a#b`\n")}}, on, misread("a#b", kHash)},
      {{{kEnv, envWithOverlays("overlays=`uart3 a;b`\n")}}, on, misread("a;b", kSemicolon)},
      {{{kEnv, envWithOverlays("overlays=\"\"\"uart3 a`b\"\"\"\n")}},
       on,
       misread("a`b", kBackquote)},
      {{{kEnv, envWithOverlays("overlays=uart3 a\\b\n")}}, on, misread("a\\b", kBackslash)},
      {{{kEnv, envWithOverlays("overlays=`\"uart3 spi1\" i2c1-fast-mode`\n")}},
       off,
       misread("\"uart3 spi1\"", kQuotePair)},
      {{{kEnv, envWithOverlays("overlays=`\"\"\"uart3 spi1`\n")}},
       off,
       misread("\"\"\"uart3 spi1", kTripleQuote)},
      // Taking the frequency token out of the name leaves a reference behind.
      {{{kEnv, envWithOverlays("overlays=%(con1200GHzsole)s\n")}},
       on,
       misread("1200GHz  %(console)s i2c1-fast-mode i2c2-fast-mode", kReference)},
  };
  for (const Refusal& row : rows) expectRefused(row);
}

// The boot loader reads the lines of every section after those of the default section, and the
// last line of a name wins.
TEST(BootLoaderRules, ASetOfAKeyThatALaterSectionHoldsIsRefused) {
  const std::string env = ReadFile(std::string(DRUSK_SOURCE_DIR) + "/examples/board/" + kEnv);
  const auto later = [](const std::string& key) {
    return "ключ \"" + key +
           "\" есть и в секции \"boot\" ниже, и загрузчик прочёл бы значение "
           "оттуда";
  };
  const std::vector<Refusal> rows = {
      {{{kEnv, env + "[boot]\nloglevel=4\n"}}, {"set-kernel-log-level", "7"}, later("loglevel")},
      {{{kEnv, env + "[boot]\nconsole=serial\n"}}, {"set-console", "ttyS0"}, later("console")},
      {{{kEnv, env + "[boot]\noverlays=uart3\n"}}, {"set-pinout", "2"}, later("overlays")},
      {{{kEnv, env + "[boot]\noverlays=uart3\n"}}, {"set-pinout", "custom"}, later("overlays")},
      {{{kEnv, env + "[boot]\noverlays=uart3\n"}},
       {"set-i2c-fast-mode", "2", "true"},
       later("overlays")},
      // A line inside a value quoted over several lines is a line of its own to the boot loader.
      {{{kEnv, env + "extra=`x\nloglevel=4\n`\n"}},
       {"set-kernel-log-level", "7"},
       "загрузчик прочёл бы в ключе \"loglevel\" другое значение: \"4\""},
  };
  for (const Refusal& row : rows) expectRefused(row);
}

// Values that the boot loader reads as the get prints them are set as before.
TEST(BootLoaderRules, ValuesReadAlikeAreSet) {
  const Board board(Files{{kControl, controlFile(" uart3  i2c2 ", {"uart3", "pwm1 spi2", ""})}});
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set-console", ""},
                                               {"set-custom-port", "3", "\"pwm2"},
                                               {"set-pinout", "2"},
                                               {"set-pinout", "custom"},
                                               {"set-i2c-fast-mode", "3", "true"}}) {
    EXPECT_EQ(board.Run(args).status, 0) << testing::PrintToString(args);
  }
  const std::string env = board.Read(kEnv);
  EXPECT_EQ(storage::BootLoaderValue(env, "overlays"),
            "1368GHz profile-ver1 uart3 pwm1 spi2 \"pwm2 i2c1-fast-mode i2c3-fast-mode");
  EXPECT_EQ(storage::BootLoaderValue(env, "console"), std::nullopt);
  EXPECT_EQ(board.Run({"get-console"}).out, "\n");
}

// Lines of other keys that a person wrote, whose "#" or ";" drusk-control reads as a comment,
// keep every byte through each set, so the boot loader still reads them as before.
TEST(BootLoaderRules, HandWrittenLinesOfOtherKeysKeepWhatTheBootLoaderReads) {
  const std::string handWritten =
      "extraargs=a;b\n"
      "fdtargs=x # y\n"
      "kernelargs = a;b=c\n";
  const std::string example = ReadFile(std::string(DRUSK_SOURCE_DIR) + "/examples/board/" + kEnv);
  const Board board(
      Files{{kEnv, util::ReplaceAll(example, "loglevel=4\n", "loglevel=4\n" + handWritten)}});
  struct Step {
    std::vector<std::string> args;
    std::string from;  // the line that the set changes
    std::string to;
  };
  const std::vector<Step> steps = {
      {{"set-console", "ttyS0"}, "console=serial\n", "console=ttyS0\n"},
      {{"set-kernel-log-level", "7"}, "loglevel=4\n", "loglevel=7\n"},
      {{"set-pinout", "2"},
       kExampleOverlays,
       "overlays=1368GHz profile-ver1 uart3 i2c2 pwm1 i2c1-fast-mode\n"},
      {{"set-i2c-fast-mode", "2", "true"},
       "overlays=1368GHz profile-ver1 uart3 i2c2 pwm1 i2c1-fast-mode\n",
       "overlays=1368GHz profile-ver1 uart3 i2c2 pwm1 i2c1-fast-mode i2c2-fast-mode\n"},
  };
  std::string expected = board.Read(kEnv);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.args));
    ASSERT_EQ(board.Run(step.args).status, 0);
    expected = util::ReplaceAll(expected, step.from, step.to);
    EXPECT_EQ(board.Read(kEnv), expected);
    const std::string env = board.Read(kEnv);
    EXPECT_EQ(storage::BootLoaderValue(env, "extraargs"), "a;b");
    EXPECT_EQ(storage::BootLoaderValue(env, "fdtargs"), "x # y");
    EXPECT_EQ(storage::BootLoaderValue(env, "kernelargs "), " a;b=c");
    EXPECT_EQ(storage::BootLoaderValue(env, "; b"), std::nullopt);
  }
}

}  // namespace
