/*
 * Parses boolean flags: KindOf sorts each word, ParseFlags passes flag words to parseLong or
 * parseShort, and both record values through setValue into the list of flags that are on, where
 * the last setting of a name wins.
 */
#include "internal/cmdline/flags.hpp"

#include <algorithm>

#include "internal/util/quote.hpp"
#include "internal/util/strconv.hpp"

namespace cmdline {

namespace {

using util::Error;

const BoolFlag* findByName(const std::vector<BoolFlag>& flags, std::string_view name) {
  for (const BoolFlag& flag : flags) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

const BoolFlag* findByShorthand(const std::vector<BoolFlag>& flags, char shorthand) {
  for (const BoolFlag& flag : flags) {
    // A shorthand of 0 means none, so such flags never match a letter.
    if (flag.shorthand != 0 && flag.shorthand == shorthand) return &flag;
  }
  return nullptr;
}

std::string displayName(const BoolFlag& flag) {
  if (flag.shorthand != 0) return std::string("-") + flag.shorthand + ", --" + flag.name;
  return "--" + flag.name;
}

// Erasing first keeps each name at most once, so "--help --help=false" leaves help off.
void setOn(std::vector<std::string>& on, const std::string& name, bool value) {
  std::erase(on, name);
  if (value) on.push_back(name);
}

std::expected<void, Error> setValue(const BoolFlag& flag, std::string_view value,
                                    std::vector<std::string>& on) {
  const auto parsed = util::ParseBool(value);
  if (!parsed) {
    return util::Fail("invalid argument " + util::Quote(value) + " for " +
                      util::Quote(displayName(flag)) + " flag: " + parsed.error().text);
  }
  setOn(on, flag.name, *parsed);
  return {};
}

std::expected<void, Error> parseLong(const std::vector<BoolFlag>& flags, std::string_view word,
                                     std::vector<std::string>& on) {
  // The caller passes only words that begin with "--"; "---x" and "--=x" are refused here.
  const std::string_view body = word.substr(2);
  if (body.empty() || body[0] == '-' || body[0] == '=') {
    return util::Fail("bad flag syntax: " + std::string(word));
  }
  const auto equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const BoolFlag* flag = findByName(flags, name);
  if (flag == nullptr) return util::Fail("unknown flag: --" + std::string(name));
  // A bare long flag is true; "--help=no" hands "no" to ParseBool.
  if (equals == std::string_view::npos) return setValue(*flag, "true", on);
  return setValue(*flag, body.substr(equals + 1), on);
}

// Letters may be grouped ("-hh"); "-h=value" gives the last letter a value.
std::expected<void, Error> parseShort(const std::vector<BoolFlag>& flags, std::string_view word,
                                      std::vector<std::string>& on) {
  std::string_view letters = word.substr(1);
  while (!letters.empty()) {
    const BoolFlag* flag = findByShorthand(flags, letters[0]);
    if (flag == nullptr) {
      return util::Fail(
          "unknown shorthand flag: " + util::QuoteByte(static_cast<unsigned char>(letters[0])) +
          " in -" + std::string(letters));
    }
    std::string_view value = "true";
    // A size above 2 needs a value after "=": "-h=false" sets help off and ends the word, while
    // "-h=" sets help on and then looks up "=" as a letter of its own.
    if (letters.size() > 2 && letters[1] == '=') {
      value = letters.substr(2);
      letters = {};
    } else {
      letters.remove_prefix(1);
    }
    if (auto set = setValue(*flag, value, on); !set) return set;
  }
  return {};
}

}  // namespace

std::vector<BoolFlag> FlagsOf(const Command& command) {
  // The help flag goes last before the stable sort, so a command flag that is also named help
  // sorts ahead of it, and findByName picks that one.
  std::vector<BoolFlag> flags = command.flags;
  flags.push_back({"help", 'h', "help for " + std::string(command.Name())});
  std::stable_sort(flags.begin(), flags.end(),
                   [](const BoolFlag& a, const BoolFlag& b) { return a.name < b.name; });
  return flags;
}

bool ParsedFlags::On(std::string_view name) const {
  return std::find(on.begin(), on.end(), name) != on.end();
}

WordKind KindOf(std::string_view word) {
  // "--" is tested first because it also starts with a dash; "" and "-" never count as flags or
  // names.
  if (word == "--") return WordKind::endOfFlags;
  if (word.empty() || word == "-") return WordKind::argument;
  return word[0] == '-' ? WordKind::flag : WordKind::name;
}

std::expected<ParsedFlags, Error> ParseFlags(const Command& command,
                                             std::span<const std::string> args) {
  ParsedFlags parsed;
  if (command.disableFlagParsing) {
    // With flag parsing off, every word, "--" and flag words included, is positional.
    parsed.positional.assign(args.begin(), args.end());
    return parsed;
  }
  const std::vector<BoolFlag> flags = FlagsOf(command);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const WordKind kind = KindOf(word);
    if (kind == WordKind::endOfFlags) {
      // "--" itself is dropped; the later words keep their order.
      parsed.positional.insert(parsed.positional.end(), args.begin() + i + 1, args.end());
      break;
    }
    if (kind != WordKind::flag) {
      parsed.positional.push_back(word);
      continue;
    }
    // word[1] exists because a lone "-" is an argument; the first parse error ends the parse and
    // the flags read so far are dropped.
    auto result =
        word[1] == '-' ? parseLong(flags, word, parsed.on) : parseShort(flags, word, parsed.on);
    if (!result) return std::unexpected(result.error());
  }
  return parsed;
}

}  // namespace cmdline
