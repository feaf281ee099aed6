#!/usr/bin/env bash
# Builds drusk-control and runs every test on this machine; then cross-builds it for arm64, runs
# the same tests under qemu, builds the arm64 Debian package and checks it. Installs the Debian
# packages it needs when missing, and prints the time of each step at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/steps.sh

build_native() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/test
}

check_arm64_package() {
  bash scripts/check-package.sh build/arm64/drusk-control_*_arm64.deb arm64
}

step "packages for the native build" need_packages cmake ninja-build g++ libyaml-dev libgtest-dev \
  libgmock-dev libre2-dev zsh fish groff-base man-db dpkg-dev file
step "native build" build_native
step "native tests" ctest --test-dir build/test --output-on-failure --timeout 300 -j "$(nproc)"
step "arm64 build, tests under qemu and package" bash scripts/package-arm64.sh --test
step "arm64 package checks" check_arm64_package
step_summary
