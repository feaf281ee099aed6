// Any bytes parse as YAML or fail with an error; every control-file record that decodes, and
// every record made of the fuzzer's bytes, encodes to text that decodes to the same record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.hpp"
#include "internal/storage/drusk_control_format.hpp"
#include "internal/yaml/reader.hpp"

namespace {

using fuzzing::Require;

// Visits nodes below `node` (aliases and merges included) until `budget` runs out, asking each
// for everything a reader of the document may ask.
void walk(const yaml::Node& node, std::size_t& budget) {
  if (budget == 0) return;
  --budget;
  (void)yaml::Describe(node);
  (void)node.Line();
  (void)node.Tag();
  if (node.IsSequence()) {
    for (std::size_t i = 0; i < node.Size() && budget > 0; ++i) walk(node.Item(i), budget);
  } else if (node.IsMapping()) {
    for (const auto& [key, value] : node.Entries()) {
      if (budget == 0) return;
      if (key.IsScalar()) Require(node.Get(key.Value()).has_value(), "a listed key is found");
      walk(key, budget);
      walk(value, budget);
    }
  } else {
    (void)node.IsNull();
    (void)node.IsMergeKey();
  }
}

void checkParse(std::string_view input) {
  const auto document = yaml::Parse(input);
  if (!document) {
    Require(!document.error().text.empty(), "a parse error says what is wrong");
    return;
  }
  std::size_t budget = 100'000;
  if (const auto root = document->Root()) walk(*root, budget);
}

// `record` encoded and decoded again is `record`, and its text is canonical.
void checkRecordRoundTrip(const entity::DruskControl& record, std::string_view from) {
  const std::string encoded = storage::EncodeDruskControl(record);
  const auto decoded = storage::DecodeDruskControl(encoded);
  Require(decoded.has_value(), "an encoded record decodes",
          encoded + (decoded ? "" : "\n" + decoded.error().text));
  Require(*decoded == record, "an encoded record decodes to itself", encoded);
  Require(storage::EncodeDruskControl(*decoded) == encoded, "encoding is canonical", from);
}

void checkDecode(std::string_view input) {
  const auto record = storage::DecodeDruskControl(input);
  if (!record) {
    Require(!record.error().text.empty(), "a decode error says what is wrong");
    return;
  }
  checkRecordRoundTrip(*record, input);
}

// A record whose texts are the input's pieces between NUL bytes and whose flags are the bits of
// the first byte, so that any bytes at all reach the writer.
entity::DruskControl recordOf(std::string_view input) {
  entity::DruskControl record;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    record.Pinout.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = record.Pinout.size(); i-- > 0;) {
    record.CustomPinout.push_back(record.Pinout[i]);
  }
  const unsigned bits = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  for (unsigned bit = 0; bit < 3; ++bit) record.I2CFastMode.push_back(((bits >> bit) & 1) != 0);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzing::Text(data, size);
  checkParse(input);
  checkDecode(input);
  checkRecordRoundTrip(recordOf(input), input);
  return 0;
}
