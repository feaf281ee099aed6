#!/usr/bin/env bash
# Builds drusk-control and runs every test, installing the Debian packages it needs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

need_packages cmake ninja-build g++ gcc libyaml-dev libgtest-dev libgmock-dev libre2-dev zsh fish \
  libbenchmark-dev

# The benchmarks are built, not run, so that they keep compiling.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUSK_BENCH=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 300 -j "$(nproc)"
