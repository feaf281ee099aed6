#!/usr/bin/env bash
# Cross-builds drusk-control for 64-bit Arm boards and writes its Debian package,
# build/arm64/drusk-control_VERSION_arm64.deb. With --test it also builds the tests for arm64 and
# runs them under qemu first. Installs nothing: `scripts/install-packages.sh arm64` (with --test:
# `arm64-test`) installs what it needs.
#   scripts/package-arm64.sh [--test]
#   DRUSK_WERROR=ON  treat compiler warnings as errors, as CI does
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

tests=OFF
case "${1-}" in
  --test) tests=ON ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
build=build/arm64

build_arm64() {
  cmake --preset arm64 -DDRUSK_TESTS="$tests" -DDRUSK_WERROR="${DRUSK_WERROR:-OFF}" >/dev/null
  cmake --build --preset arm64
}

package_arm64() {
  rm -f "$build"/drusk-control_*_arm64.deb  # so that one package, this one, is left
  (cd "$build" && cpack -G DEB)
}

step "arm64 build" build_arm64
if [ "$tests" = ON ]; then
  step "arm64 tests under qemu" ctest --test-dir "$build" --output-on-failure --timeout 600 \
    -j "$(nproc)"
fi
step "arm64 package" package_arm64
step_summary
ls "$build"/drusk-control_*_arm64.deb
