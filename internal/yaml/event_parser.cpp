/*
 * Wraps libyaml's pull parser. The constructor sets it up over the input, Next hands out one event
 * at a time and frees the one before, and parserError turns libyaml's error state into a message
 * with a 1-based line. A failed initialization surfaces only at the first call to Next.
 */
#include "internal/yaml/event_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "internal/util/strconv.hpp"

namespace yaml {

namespace {

std::string lineOf(const yaml_mark_t& mark) {
  // libyaml counts lines from 0; messages count them from 1.
  return std::to_string(mark.line + 1);
}

// Reader errors carry a byte offset instead of a mark; count the lines up to it.
std::size_t lineAtOffset(std::string_view input, std::size_t offset) {
  const std::size_t end = std::min(offset, input.size());
  return 1 + static_cast<std::size_t>(std::count(input.begin(), input.begin() + end, '\n'));
}

std::string hex(int value) {
  std::string text = "#x";
  util::AppendHex(text, static_cast<std::uint32_t>(value), 1, util::HexLetters::capital);
  return text;
}

}  // namespace

EventParser::EventParser(std::string_view input) : input(input) {
  // On failure initialized stays false, so Next reports out of memory and the destructor skips
  // yaml_parser_delete.
  if (yaml_parser_initialize(&parser) == 0) return;
  initialized = true;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(input.data()),
                               input.size());
}

EventParser::~EventParser() {
  if (hasEvent) yaml_event_delete(&event);
  if (initialized) yaml_parser_delete(&parser);
}

std::expected<const yaml_event_t*, util::Error> EventParser::Next() {
  if (!initialized) return util::Fail("yaml: out of memory");
  // The previous event is released first, which invalidates the pointer from the last call.
  // hasEvent is cleared before parsing so that a failed parse leaves nothing for the destructor to
  // delete.
  if (hasEvent) yaml_event_delete(&event);
  hasEvent = false;
  if (yaml_parser_parse(&parser, &event) == 0) return std::unexpected(parserError());
  hasEvent = true;
  return &event;
}

util::Error EventParser::parserError() const {
  const std::string problem = parser.problem != nullptr ? parser.problem : "unknown problem";
  switch (parser.error) {
    case YAML_MEMORY_ERROR:
      return {"yaml: out of memory"};
    case YAML_READER_ERROR: {
      std::string text = "yaml: line " +
                         std::to_string(lineAtOffset(input, parser.problem_offset)) + ": " +
                         problem;
      // A value of -1 means the reader error has no offending character. Otherwise the value is
      // appended as hex after "#x".
      if (parser.problem_value != -1) text += " (" + hex(parser.problem_value) + ")";
      return {text};
    }
    default: {
      std::string text = "yaml: line " + lineOf(parser.problem_mark) + ": " + problem;
      if (parser.context != nullptr) {
        text +=
            " (" + std::string(parser.context) + " at line " + lineOf(parser.context_mark) + ")";
      }
      return {text};
    }
  }
}

}  // namespace yaml
