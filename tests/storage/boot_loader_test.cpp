// The boot loader's reading of the boot environment file, which the store's checks rely on.
#include "internal/storage/boot_loader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "internal/util/quote.hpp"

namespace {

struct Reading {
  std::string text;
  std::optional<std::string> console;  // what the boot loader gives "console"
};

TEST(BootLoaderValue, ReadsAsEnvImportDoes) {
  const std::vector<Reading> rows = {
      {"console=ttyS0\n", "ttyS0"},
      {"console=ttyS0", "ttyS0"},
      {" \tconsole=ttyS0\n", "ttyS0"},
      // The value is the rest of the line as it stands: blanks, quotes, "#" and ";" included.
      {"console= \"a\" # b ;c \n", " \"a\" # b ;c "},
      {"console=`a;b`\n", "`a;b`"},
      {"console=a\r\n", "a\r"},
      // Only "=" ends the name, and the name is not trimmed.
      {"console = ttyS0\n", std::nullopt},
      {"console: ttyS0\n", std::nullopt},
      {"console=a=b\n", "a=b"},
      // A backslash makes the next character literal, a line feed too.
      {"console=a\\;b\\\\c\n", "a;b\\c"},
      {"console=a\\\nb\nx=1\n", "a\nb"},
      {"console=a\\", "a\\"},
      {"x=a\\\nconsole=b\nconsole=c\\\\\nconsole=d\n", "d"},
      {"x=a\\\\\nconsole=b\n", "b"},
      // Lines opening with "#" are skipped; ";" opens no comment.
      {"#console=a\n  # console=b\n", std::nullopt},
      {"console=a\n;console=b\n", "a"},
      // The last line of the name wins; "name=" and "name" alone delete the variable.
      {"console=a\n[boot]\nconsole=b\n", "b"},
      {"console=a\nconsole=\n", std::nullopt},
      {"console=a\nconsole\n", std::nullopt},
      {"console=a\nconsole=", std::nullopt},
      {"console=a\n\n\nx=\n=\n", "a"},
      // An empty name ends the reading, and so does a NUL byte.
      {"console=a\n=x\nconsole=b\n", "a"},
      {std::string("console=a\n\0console=b\n", 21), "a"},
      {"", std::nullopt},
  };
  for (const Reading& row : rows) {
    SCOPED_TRACE(util::Quote(row.text));
    EXPECT_EQ(storage::BootLoaderValue(row.text, "console"), row.console);
  }
}

}  // namespace
