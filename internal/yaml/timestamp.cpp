#include <optional>

#include "internal/util/ascii.hpp"
#include "internal/yaml/resolve.hpp"

// A hand-written scanner for the time stamps that plain scalars may hold.

namespace yaml {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text(text) {}

  bool AtEnd() const { return pos == text.size(); }

  bool Skip(char c) {
    if (AtEnd() || text[pos] != c) return false;
    ++pos;
    return true;
  }

  // A number of `least` to `most` digits, greedy.
  std::optional<int> Digits(std::size_t least, std::size_t most) {
    int value = 0;
    std::size_t count = 0;
    while (count < most && !AtEnd() && util::IsAsciiDigit(text[pos])) {
      // Only fields of up to four digits are compared; a long fraction just has to be digits.
      if (count < 4) value = value * 10 + (text[pos] - '0');
      ++pos;
      ++count;
    }
    if (count < least) return std::nullopt;
    return value;
  }

 private:
  std::string_view text;
  std::size_t pos = 0;
};

bool isLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[month - 1];
}

bool scanDate(Scanner& scanner) {
  const auto year = scanner.Digits(4, 4);
  if (!year || !scanner.Skip('-')) return false;
  const auto month = scanner.Digits(1, 2);
  if (!month || *month < 1 || *month > 12 || !scanner.Skip('-')) return false;
  const auto day = scanner.Digits(1, 2);
  return day && *day >= 1 && *day <= daysInMonth(*year, *month);
}

// Hours, minutes and seconds of one or two digits, then an optional fraction.
bool scanTime(Scanner& scanner) {
  if (!scanner.Digits(1, 2) || !scanner.Skip(':')) return false;
  if (!scanner.Digits(1, 2) || !scanner.Skip(':')) return false;
  if (!scanner.Digits(1, 2)) return false;
  if (scanner.Skip('.') && !scanner.Digits(1, static_cast<std::size_t>(-1))) return false;
  return true;
}

bool scanZone(Scanner& scanner) {
  if (scanner.Skip('Z')) return true;
  if (!scanner.Skip('+') && !scanner.Skip('-')) return false;
  return scanner.Digits(2, 2) && scanner.Skip(':') && scanner.Digits(2, 2);
}

}  // namespace

bool IsTimestamp(std::string_view text) {
  Scanner scanner(text);
  if (!scanDate(scanner)) return false;
  if (scanner.AtEnd()) return true;
  if (scanner.Skip('T') || scanner.Skip('t')) {
    return scanTime(scanner) && scanZone(scanner) && scanner.AtEnd();
  }
  return scanner.Skip(' ') && scanTime(scanner) && scanner.AtEnd();
}

}  // namespace yaml
