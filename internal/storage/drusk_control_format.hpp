#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "internal/entity/drusk_control.hpp"
#include "internal/util/error.hpp"

namespace storage {

// The record that the control file's content stands for. Fails on malformed YAML and duplicate
// keys with the reader's error, and on values of the wrong type with one error that lists them
// all, one per line, each with its line in the file.
std::expected<entity::DruskControl, util::Error> DecodeDruskControl(std::string_view content);

// The control file's canonical content for `druskControl`.
std::string EncodeDruskControl(const entity::DruskControl& druskControl);

}  // namespace storage
