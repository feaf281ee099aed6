#include "internal/storage/drusk_control_format.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "internal/yaml/base64.hpp"
#include "internal/yaml/reader.hpp"
#include "internal/yaml/resolve.hpp"
#include "internal/yaml/writer.hpp"

namespace storage {

namespace {

constexpr std::string_view kPinoutKey = "pinout";
constexpr std::string_view kCustomPinoutKey = "custom_pinout";
constexpr std::string_view kI2CFastModeKey = "i2c_fast_mode";

std::string quoted(std::string_view key) {
  std::string out = "\"";
  out += key;
  return out + "\"";
}

// A flag item: true/false words bare (or tagged !!bool), the older y/yes/on/n/no/off words also
// quoted; none for anything else.
std::optional<bool> flagOf(const yaml::Node& item) {
  if (!item.IsScalar()) return std::nullopt;
  const std::string_view tag = item.Tag();
  const bool bare = tag.empty() && item.Style() == yaml::ScalarStyle::plain;
  if (bare || tag == yaml::kBoolTag) {
    if (const auto flag = yaml::ParseBoolWord(item.Value())) return flag;
    return yaml::ParseOldBoolWord(item.Value());
  }
  if (tag.empty() || tag == "!" || tag == yaml::kStrTag)
    return yaml::ParseOldBoolWord(item.Value());
  return std::nullopt;
}

// Decodes the three lists, gathering every value of the wrong type instead of stopping at one.
class Decoder {
 public:
  explicit Decoder(entity::DruskControl& record) : record(record) {}

  void Decode(const yaml::Node& root) {
    if (!root.IsMapping()) {
      typeError(root, "a mapping at the top of the document");
      return;
    }
    decodeTexts(root, kPinoutKey, record.Pinout);
    decodeTexts(root, kCustomPinoutKey, record.CustomPinout);
    decodeFlags(root, kI2CFastModeKey, record.I2CFastMode);
  }

  std::expected<void, util::Error> Result() {
    if (errors.empty()) return {};
    std::stable_sort(errors.begin(), errors.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text = "yaml: the document has values of the wrong type:";
    for (const auto& [line, error] : errors) text += "\n  " + error;
    return util::Fail(text);
  }

 private:
  void typeError(const yaml::Node& found, std::string_view expected) {
    std::string error = "line " + std::to_string(found.Line());
    error += ": found " + yaml::Describe(found);
    error += ", expected ";
    error += expected;
    errors.emplace_back(found.Line(), std::move(error));
  }

  // The sequence under `key`; none when the key is missing, null or of the wrong type.
  std::optional<yaml::Node> listOf(const yaml::Node& root, std::string_view key) {
    const auto value = root.Get(key);
    if (!value || value->IsNull()) return std::nullopt;
    if (value->IsSequence()) return value;
    typeError(*value, "a sequence as the value of " + quoted(key));
    return std::nullopt;
  }

  void decodeTexts(const yaml::Node& root, std::string_view key, std::vector<std::string>& out) {
    const auto list = listOf(root, key);
    for (std::size_t i = 0; list && i < list->Size(); ++i) {
      const yaml::Node item = list->Item(i);
      if (item.IsNull()) continue;
      if (!item.IsScalar()) {
        typeError(item, "a text as an item of " + quoted(key));
      } else if (item.Tag() != yaml::kBinaryTag) {
        out.emplace_back(item.Value());
      } else if (auto bytes = yaml::DecodeBase64(item.Value())) {
        out.push_back(std::move(*bytes));
      } else {
        typeError(item, "Base64 data");
      }
    }
  }

  void decodeFlags(const yaml::Node& root, std::string_view key, std::vector<bool>& out) {
    const auto list = listOf(root, key);
    for (std::size_t i = 0; list && i < list->Size(); ++i) {
      const yaml::Node item = list->Item(i);
      if (item.IsNull()) continue;
      if (const auto flag = flagOf(item)) {
        out.push_back(*flag);
      } else {
        typeError(item, "true or false as an item of " + quoted(key));
      }
    }
  }

  entity::DruskControl& record;
  std::vector<std::pair<std::size_t, std::string>> errors;  // line and text
};

}  // namespace

std::expected<entity::DruskControl, util::Error> DecodeDruskControl(std::string_view content) {
  const auto document = yaml::Parse(content);
  if (!document) return std::unexpected(document.error());
  entity::DruskControl record;
  const auto root = document->Root();
  if (!root || root->IsNull()) return record;
  Decoder decoder(record);
  decoder.Decode(*root);
  if (auto result = decoder.Result(); !result) return std::unexpected(result.error());
  return record;
}

std::string EncodeDruskControl(const entity::DruskControl& druskControl) {
  yaml::Writer writer;
  writer.TextList(kPinoutKey, druskControl.Pinout);
  writer.TextList(kCustomPinoutKey, druskControl.CustomPinout);
  writer.FlagList(kI2CFastModeKey, druskControl.I2CFastMode);
  return writer.Text();
}

}  // namespace storage
