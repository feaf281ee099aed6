#pragma once

#include <string_view>

namespace storage {

// Marks the temporary files of this program's replacements (".NAME.drusk-control-tmp.XXXXXX"),
// so that a later run tells the leftover of a killed one from anyone else's file and removes it.
inline constexpr std::string_view kTemporaryMarker = ".drusk-control-tmp.";

}  // namespace storage
