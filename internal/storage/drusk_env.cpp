#include "internal/storage/drusk_env.hpp"

#include <utility>

#include "internal/files/read_file.hpp"
#include "internal/files/replace_file.hpp"
#include "internal/helpers/overlays_parser.hpp"
#include "internal/ini/expansion.hpp"
#include "internal/ini/reader.hpp"
#include "internal/ini/writer.hpp"
#include "internal/storage/boot_loader.hpp"
#include "internal/storage/temporary_marker.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/space.hpp"
#include "internal/util/strconv.hpp"

namespace storage {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr std::string_view kConsole = "console";
constexpr std::string_view kLogLevel = "loglevel";
constexpr std::string_view kOverlays = "overlays";

util::Error unwritable(const ini::WriteError& error) {
  using Kind = ini::WriteError::Kind;
  if (error.kind == Kind::rereading) {
    return util::Error{"ключи невозможно записать в файл без искажения"};
  }
  return util::Error{std::string(error.kind == Kind::name ? "имя" : "значение") + " ключа " +
                     util::QuoteExcerpt(error.key) + " в секции " +
                     util::QuoteExcerpt(error.section) + " невозможно записать без искажения"};
}

std::string overlaysLine(const entity::Overlays& overlays) {
  return std::string(util::TrimUnicodeSpace(overlays.String()));
}

}  // namespace

DruskEnvStorage::DruskEnvStorage(ini::Document iniFile, std::string path)
    : iniFile(std::move(iniFile)), path(std::move(path)) {}

std::expected<std::string, util::Error> DruskEnvStorage::GetConsole() {
  return getExpanded(kConsole);
}

std::expected<std::uint8_t, util::Error> DruskEnvStorage::GetKernelLogLevel() {
  const auto value = getExpanded(kLogLevel);
  if (!value) return std::unexpected(value.error());
  return util::ParseUint8(*value);
}

std::expected<entity::Overlays, util::Error> DruskEnvStorage::GetOverlays() {
  const auto value = getExpanded(kOverlays);
  if (!value) return std::unexpected(value.error());
  return helpers::ParseOverlays(*value);
}

std::expected<void, util::Error> DruskEnvStorage::SetConsole(const std::string& console) {
  return set(kConsole, console);
}

std::expected<void, util::Error> DruskEnvStorage::SetKernelLogLevel(std::uint8_t level) {
  return set(kLogLevel, std::to_string(level));
}

std::expected<void, util::Error> DruskEnvStorage::SetOverlays(const entity::Overlays& overlays) {
  if (auto checked = CheckOverlayTexts(overlays); !checked) return checked;
  return set(kOverlays, overlaysLine(overlays));
}

std::expected<void, util::Error> DruskEnvStorage::CheckOverlays(const entity::Overlays& overlays) {
  if (auto checked = CheckOverlayTexts(overlays); !checked) return checked;
  const auto text = withValue(kOverlays, overlaysLine(overlays), false);
  if (!text) return std::unexpected(text.error());
  return {};
}

std::expected<void, util::Error> DruskEnvStorage::CheckInterface(const std::string& _interface) {
  // As the overlays line's text, it is expanded with the keys of the default section.
  return CheckValue(iniFile.Default(), ini::Key{kOverlays, _interface, "", false});
}

std::expected<std::string, util::Error> DruskEnvStorage::getExpanded(std::string_view key) const {
  const ini::Section& section = iniFile.Default();
  const auto found = section.Lookup(key);
  if (!found) return std::unexpected(found.error());
  return ini::Expand(section, *found);
}

// The file's text with the document as it is, `key` holding `value`: refused where the boot
// loader would read the value otherwise than a get, or where no form of the file carries it.
std::expected<std::string, util::Error> DruskEnvStorage::checkedText(
    std::string_view key, const std::string& value) const {
  const ini::Section& section = iniFile.Default();
  if (auto checked = CheckValue(section, *section.Find(key)); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto checked = CheckLaterSections(iniFile, key); !checked) {
    return std::unexpected(checked.error());
  }
  auto text = ini::Write(iniFile);
  if (!text) return std::unexpected(unwritable(text.error()));
  if (auto checked = CheckBootLoaderReads(*text, key, value); !checked) {
    return std::unexpected(checked.error());
  }
  return std::move(*text);
}

// Sets `key` and gives the file's text; a refused value leaves the document as it was, so that
// memory and file keep agreeing. With `keep` false the document is put back in any case.
std::expected<std::string, util::Error> DruskEnvStorage::withValue(std::string_view key,
                                                                   const std::string& value,
                                                                   bool keep) {
  ini::Section& section = iniFile.Default();
  const auto saved = section.Saved(key);
  section.Set(key, value);
  auto text = checkedText(key, value);
  if (!text || !keep) section.Restore(key, saved);
  return text;
}

// A failed write leaves the new value in memory; the file keeps its old content unless the error
// says otherwise.
std::expected<void, util::Error> DruskEnvStorage::set(std::string_view key,
                                                      const std::string& value) {
  const auto text = withValue(key, value, true);
  if (!text) return std::unexpected(text.error());
  return files::ReplaceFile(path, *text, kNewFileMode, kTemporaryMarker);
}

std::expected<DruskEnvStorage, util::Error> NewDruskEnvStorage(const std::string& path) {
  const auto content = files::ReadFile(path, kMaxBootEnvironmentBytes);
  if (!content) return std::unexpected(content.error());
  auto document = ini::Read(*content);
  if (!document) return util::Fail(path + ":" + document.error().text);
  return DruskEnvStorage(std::move(*document), path);
}

}  // namespace storage
