#pragma once

#include <string>

namespace files {

// The directory part of `path`: "." when it has no slash, "/" for a file at the root.
std::string DirectoryOf(const std::string& path);

// The last component of `path`, everything after its last slash.
std::string BaseNameOf(const std::string& path);

}  // namespace files
