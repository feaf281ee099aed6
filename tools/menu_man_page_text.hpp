#pragma once

#include <string>
#include <string_view>

namespace docs {

// The manual page drusk-config(1) in roff: the menu over drusk-control, its lines in the texts
// that the menu shows.
std::string DruskConfigManPage(std::string_view version, std::string_view date);

}  // namespace docs
