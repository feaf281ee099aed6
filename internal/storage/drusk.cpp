/*
 * Serves the model's six one-value state files, each mapped to a path from the config, which the
 * store keeps by reference and which must therefore outlive it. Reads go through readFile with the
 * kMaxStateFileBytes cap. Writes go through writeFile, which runs checkFile and only then replaces
 * the file through files::ReplaceFile with the temporary marker. The three public checks run that
 * same checkFile alone, so a set that changes two files can learn that the second is missing
 * before it changes the first.
 */
#include "internal/storage/drusk.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "internal/files/read_file.hpp"
#include "internal/files/replace_file.hpp"
#include "internal/storage/temporary_marker.hpp"
#include "internal/util/system_error.hpp"

namespace storage {

namespace {

// Permission bits for a state file removed between the existence check and the replacement.
constexpr mode_t kNewStateFileMode = 0644;

}  // namespace

// Only the reference is stored; no file is opened or checked here, so a missing path first shows
// on a read, write or check.
DruskStorage::DruskStorage(const config::Config& cfg) : cfg(cfg) {}

DruskStorage NewDruskStorage(const config::Config& cfg) {
  return DruskStorage(cfg);
}

std::expected<std::string, Error> DruskStorage::ReadBoardVersion() {
  return readFile(cfg.BoardVersionPath);
}

std::expected<std::string, Error> DruskStorage::ReadBootMessage() {
  return readFile(cfg.DruskBootMessagePath);
}

std::expected<std::string, Error> DruskStorage::ReadJumperStatus() {
  return readFile(cfg.JumperStatusPath);
}

std::expected<std::string, Error> DruskStorage::ReadMaximumFrequency() {
  return readFile(cfg.MaximumFrequencyPath);
}

std::expected<std::string, Error> DruskStorage::ReadPinout() {
  return readFile(cfg.PinoutPath);
}

std::expected<std::string, Error> DruskStorage::ReadThrottlingProfile() {
  return readFile(cfg.ThrottlingProfilePath);
}

std::expected<void, Error> DruskStorage::WriteBoardVersion(const std::string& data) {
  return writeFile(cfg.BoardVersionPath, data);
}

std::expected<void, Error> DruskStorage::WriteBootMessage(const std::string& data) {
  return writeFile(cfg.DruskBootMessagePath, data);
}

std::expected<void, Error> DruskStorage::WriteJumperStatus(const std::string& data) {
  return writeFile(cfg.JumperStatusPath, data);
}

std::expected<void, Error> DruskStorage::WriteMaximumFrequency(const std::string& data) {
  return writeFile(cfg.MaximumFrequencyPath, data);
}

std::expected<void, Error> DruskStorage::WritePinout(const std::string& data) {
  return writeFile(cfg.PinoutPath, data);
}

std::expected<void, Error> DruskStorage::WriteThrottlingProfile(const std::string& data) {
  return writeFile(cfg.ThrottlingProfilePath, data);
}

std::expected<void, Error> DruskStorage::CheckMaximumFrequency() {
  return checkFile(cfg.MaximumFrequencyPath);
}

std::expected<void, Error> DruskStorage::CheckPinout() {
  return checkFile(cfg.PinoutPath);
}

std::expected<void, Error> DruskStorage::CheckThrottlingProfile() {
  return checkFile(cfg.ThrottlingProfilePath);
}

std::expected<std::string, Error> DruskStorage::readFile(const std::string& path) {
  return files::ReadFile(path, kMaxStateFileBytes);
}

std::expected<void, Error> DruskStorage::writeFile(const std::string& path,
                                                   const std::string& data) {
  // The check comes first because the replacement could otherwise create a missing file; a failed
  // check returns before anything is written.
  if (auto checked = checkFile(path); !checked) return checked;
  return files::ReplaceFile(path, data, kNewStateFileMode, kTemporaryMarker);
}

// A state file must exist before its first write. Other failures of the query are left to the
// replacement, which reports its own precise error.
std::expected<void, Error> DruskStorage::checkFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 && errno == ENOENT) {
    // The error is built from ENOENT itself rather than from the live errno, so it always names
    // the missing file as stat found it.
    return std::unexpected(util::SystemError("stat", path, ENOENT));
  }
  return {};
}

}  // namespace storage
