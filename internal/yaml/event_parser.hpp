#pragma once

#include <yaml.h>

#include <expected>
#include <string_view>

#include "internal/util/error.hpp"

namespace yaml {

// Owns libyaml's event parser over one input and the event it last produced.
class EventParser {
 public:
  // `input` must outlive the parser.
  explicit EventParser(std::string_view input);
  EventParser(const EventParser&) = delete;
  EventParser& operator=(const EventParser&) = delete;
  ~EventParser();

  // The next event, valid until the next call; a malformed input gives an error naming its line.
  std::expected<const yaml_event_t*, util::Error> Next();

 private:
  util::Error parserError() const;

  std::string_view input;
  yaml_parser_t parser{};
  yaml_event_t event{};
  bool initialized = false;
  bool hasEvent = false;
};

}  // namespace yaml
