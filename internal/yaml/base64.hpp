#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yaml {

// The standard Base64 encoding of `bytes`, with padding.
std::string EncodeBase64(std::string_view bytes);

// The bytes of standard padded Base64 text; line feeds and carriage returns are ignored, as in
// the value of a !!binary block. None when the text is not valid Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace yaml
