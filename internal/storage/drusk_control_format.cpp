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

// How many values of the wrong type the error lists; it counts the others.
constexpr std::size_t kListedTypeErrors = 10;
// Aliases may repeat a long text many times over: the lists may hold at most this many bytes of
// text beyond twice the document's size.
constexpr std::size_t kExtraListBytes = std::size_t{1} << 20;

// Decodes the three lists, gathering every value of the wrong type instead of stopping at one.
class Decoder {
 public:
  Decoder(entity::DruskControl& record, std::size_t maxTextBytes)
      : record(record), maxTextBytes(maxTextBytes), textBytesLeft(maxTextBytes) {}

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
    if (tooMuchText) {
      return util::Fail("yaml: excessive aliasing: the lists would hold more than " +
                        std::to_string(maxTextBytes) + " bytes of text");
    }
    if (errors.empty()) return {};
    std::string text = "yaml: the document has values of the wrong type:";
    for (const auto& [line, error] : errors) text += "\n  " + error;
    if (unlisted > 0) text += "\n  and " + std::to_string(unlisted) + " more";
    return util::Fail(text);
  }

 private:
  // Keeps the first errors by line, in the order found among equal lines, and counts the rest: a
  // hostile file may have millions.
  void typeError(const yaml::Node& found, std::string_view expected) {
    const std::size_t line = found.Line();
    if (errors.size() == kListedTypeErrors && line >= errors.back().first) {
      ++unlisted;
      return;
    }
    std::string error = "line " + std::to_string(line);
    error += ": found " + yaml::Describe(found);
    error += ", expected ";
    error += expected;
    const auto place = std::upper_bound(errors.begin(), errors.end(), line,
                                        [](std::size_t l, const auto& e) { return l < e.first; });
    errors.emplace(place, line, std::move(error));
    if (errors.size() > kListedTypeErrors) {
      errors.pop_back();
      ++unlisted;
    }
  }

  // Adds `text` to `out` while the lists stay within their bound of text.
  void addText(entity::TextList& out, std::string_view text) {
    if (text.size() > textBytesLeft) {
      tooMuchText = true;
      return;
    }
    textBytesLeft -= text.size();
    out.push_back(text);
  }

  // Makes room in `out` for the texts of `list` at once, so that the list does not grow (and hold
  // its old and new copies) again and again. Base64 is counted at its own size, which is more.
  void reserveFor(const yaml::Node& list, entity::TextList& out) const {
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < list.Size(); ++i) {
      const yaml::Node item = list.Item(i);
      if (!item.IsScalar() || item.IsNull()) continue;
      ++count;
      bytes += item.Value().size();
    }
    out.reserve(count, std::min(bytes, textBytesLeft));
  }

  // The sequence under `key`; none when the key is missing, null or of the wrong type.
  std::optional<yaml::Node> listOf(const yaml::Node& root, std::string_view key) {
    const auto value = root.Get(key);
    if (!value || value->IsNull()) return std::nullopt;
    if (value->IsSequence()) return value;
    typeError(*value, "a sequence as the value of " + quoted(key));
    return std::nullopt;
  }

  void decodeTexts(const yaml::Node& root, std::string_view key, entity::TextList& out) {
    const auto list = listOf(root, key);
    if (list) reserveFor(*list, out);
    for (std::size_t i = 0; list && i < list->Size() && !tooMuchText; ++i) {
      const yaml::Node item = list->Item(i);
      if (item.IsNull()) continue;
      if (!item.IsScalar()) {
        typeError(item, "a text as an item of " + quoted(key));
      } else if (item.Tag() != yaml::kBinaryTag) {
        addText(out, item.Value());
      } else if (auto bytes = yaml::DecodeBase64(item.Value())) {
        addText(out, *bytes);
      } else {
        typeError(item, "Base64 data");
      }
    }
  }

  void decodeFlags(const yaml::Node& root, std::string_view key, std::vector<bool>& out) {
    const auto list = listOf(root, key);
    if (list) out.reserve(list->Size());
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
  std::size_t maxTextBytes;
  std::size_t textBytesLeft;
  bool tooMuchText = false;
  std::vector<std::pair<std::size_t, std::string>> errors;  // line and text, by line
  std::size_t unlisted = 0;
};

}  // namespace

std::expected<entity::DruskControl, util::Error> DecodeDruskControl(std::string_view content) {
  const auto document = yaml::Parse(content);
  if (!document) return std::unexpected(document.error());
  entity::DruskControl record;
  const auto root = document->Root();
  if (!root || root->IsNull()) return record;
  Decoder decoder(record, 2 * content.size() + kExtraListBytes);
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
