#!/usr/bin/env bash
# Installs the Debian packages that a use of this tree needs, those that are missing only (as root,
# or through sudo). The scripts that build and test install nothing themselves; the commands that
# a person starts (scripts/test.sh, scripts/demo.sh, bench/run.sh) call this first.
#   scripts/install-packages.sh [GROUP...]   (default: test arm64-test, all that test.sh needs)
# Groups:
#   build       the program: compiler, CMake, Ninja, libyaml, groff's preconv for the menu's page
#   boot        U-Boot under QEMU booting the example board (scripts/boot-example.sh); the arm64
#               kernel, busybox-static and u-boot-rpi that the boot takes are downloaded, never
#               installed, so only the arm64 package lists are needed for them
#   test        the native tests, the sanitizer and fuzz builds, the format check, the Ansible
#               collection's tests, the boot loader's tests and the checks of the arm64 package
#               (lintian, the install test, the menu's tests against the package), and the
#               copy-on-write file system that the writes in place are tried on
#   arm64       the arm64 cross build and its Debian package (scripts/package-arm64.sh)
#   arm64-test  the arm64 tests under qemu (scripts/package-arm64.sh --test) besides
#   bench       the benchmarks (bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

readonly BUILD=(cmake ninja-build g++ gcc libyaml-dev groff-base)
readonly TEST_LIBRARIES=(libgtest-dev libgmock-dev libre2-dev)
# The shells, the manual's tools and the menu's terminal tools that the tests drive.
readonly SHELL_TOOLS=(zsh fish groff-base man-db tmux whiptail shellcheck)
# Debian's U-Boot for QEMU's arm64 machine, QEMU to run it, and the tools that make its disk (a
# FAT file system written without mounting), its boot scripts and its device trees (dtc,
# fdtoverlay, fdtput).
readonly BOOT=(
  python3 qemu-system-arm u-boot-qemu dosfstools mtools u-boot-tools device-tree-compiler
)
readonly TEST=(
  "${BUILD[@]}" "${TEST_LIBRARIES[@]}" "${SHELL_TOOLS[@]}" "${BOOT[@]}" python3-yaml
  libbenchmark-dev clang-19 libclang-rt-19-dev clang-format bash-completion dpkg dpkg-dev file
  lintian util-linux qemu-user qemu-user-static ansible-core ansible-lint python3-voluptuous pylint
  pycodestyle yamllint btrfs-progs
)
# qemu runs the arm64 documentation generator at build time; preconv writes the menu's page.
readonly ARM64=(cmake ninja-build g++-aarch64-linux-gnu qemu-user dpkg-dev file libyaml-dev:arm64
  groff-base)
# What the arm64 tests under qemu need besides ARM64.
readonly ARM64_TEST=(
  libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libre2-dev:arm64
  "${SHELL_TOOLS[@]}"
)
readonly BENCH=("${BUILD[@]}" "${TEST_LIBRARIES[@]}" libbenchmark-dev valgrind python3)

install_group() {
  case "$1" in
    build) need_packages "${BUILD[@]}" ;;
    boot) need_packages "${BOOT[@]}" && need_arm64_package_lists ;;
    test) need_packages "${TEST[@]}" && need_arm64_package_lists ;;
    arm64) need_arm64_architecture && need_packages "${ARM64[@]}" ;;
    arm64-test) install_group arm64 && need_packages "${ARM64_TEST[@]}" ;;
    bench) need_packages "${BENCH[@]}" ;;
    *)
      echo "usage: $0 [build|boot|test|arm64|arm64-test|bench]..." >&2
      return 2
      ;;
  esac
}

[ "$#" -gt 0 ] || set -- test arm64-test
for group in "$@"; do install_group "$group"; done
