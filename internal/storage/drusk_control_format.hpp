#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "internal/entity/drusk_control.hpp"
#include "internal/util/error.hpp"

namespace storage {

// The record that the control file's content stands for. Fails on malformed YAML and duplicate
// keys with the reader's error; on values of the wrong type with one error that lists the first
// ten in the file's order, one per line, each with its line in the file, and counts the others;
// and on aliases that would repeat more text than the lists may hold.
std::expected<entity::DruskControl, util::Error> DecodeDruskControl(std::string_view content);

// The control file's canonical content for `druskControl`.
std::string EncodeDruskControl(const entity::DruskControl& druskControl);

}  // namespace storage
