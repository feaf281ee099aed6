#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "internal/entity/overlays.hpp"
#include "internal/ini/document.hpp"
#include "internal/util/error.hpp"

// The boot environment file as the board's boot loader reads it (U-Boot's `env import -t`): each
// line `name=value`, blanks before the name and lines opening with "#" skipped, the value being
// the rest of the line as it stands, except that a backslash makes the next character literal; a
// later line of a name wins. A set must leave the boot loader reading what the get then gives.
namespace storage {

// Fails, naming the value and saying why, when the boot loader would read the value of `key`,
// written plainly behind "=", otherwise than a get of it from `section` gives it: a control
// character, "#", ";", a backquote, a backslash, white space at either end, a pair of quotes
// around it, three double quotes at its start, or a reference that the get's expansion replaces.
std::expected<void, util::Error> CheckValue(const ini::Section& section, const ini::Key& key);

// Fails, naming the text, when a text of `overlays` holds a character that the boot loader would
// read otherwise wherever the text stands in the line.
std::expected<void, util::Error> CheckOverlayTexts(const entity::Overlays& overlays);

// Fails, naming the section, when a section after the default one holds `key` too: the boot
// loader would read that line last.
std::expected<void, util::Error> CheckLaterSections(const ini::Document& document,
                                                    std::string_view key);

// Fails when the boot loader, reading `text`, would not give `key` exactly `value` (an empty value
// may also be no variable at all).
std::expected<void, util::Error> CheckBootLoaderReads(std::string_view text, std::string_view key,
                                                      const std::string& value);

// The value that the boot loader gives variable `name` when it reads `text`, or nothing when it
// gives it none.
std::optional<std::string> BootLoaderValue(std::string_view text, std::string_view name);

}  // namespace storage
