# Cross build for 64-bit Arm boards with Debian's cross compiler (g++-aarch64-linux-gnu) and the
# arm64 -dev packages installed through multiarch (dpkg --add-architecture arm64):
#   cmake -S . -B build/arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch keeps arm64 libraries in /usr/lib/aarch64-linux-gnu beside the build machine's own;
# this directs every find_library and find_package there.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Programs built here (tests, the documentation generator) run under qemu's user-mode emulator;
# -L gives the dynamically linked tests the cross toolchain's loader and libraries.
find_program(DRUSK_AARCH64_EMULATOR NAMES qemu-aarch64 qemu-aarch64-static)
if(DRUSK_AARCH64_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DRUSK_AARCH64_EMULATOR} -L /usr/aarch64-linux-gnu)
endif()
