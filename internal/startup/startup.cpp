#include "internal/startup/startup.hpp"

namespace startup {

int Run(const config::Config& /*cfg*/, std::span<char* const> /*args*/) { return 0; }

}  // namespace startup
