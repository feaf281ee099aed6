# Cross build for 64-bit Arm boards with Debian's cross compiler (g++-aarch64-linux-gnu) and the
# arm64 -dev packages installed through multiarch (dpkg --add-architecture arm64); the preset
# arm64 of CMakePresets.json uses it: cmake --preset arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch keeps arm64 libraries in /usr/lib/aarch64-linux-gnu beside the build machine's own;
# this directs every find_library and find_package there.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Programs built here (tests, the documentation generator) run under qemu's user-mode emulator.
# The dynamically linked tests load the arm64 C and C++ runtime that multiarch installs
# (libc6:arm64, libstdc++6:arm64) from its usual place. Not the cross toolchain's copy through
# qemu's -L: with that one, qemu 7.2 leaves every forked child spinning.
find_program(DRUSK_AARCH64_EMULATOR NAMES qemu-aarch64 qemu-aarch64-static)
if(DRUSK_AARCH64_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DRUSK_AARCH64_EMULATOR})
endif()
