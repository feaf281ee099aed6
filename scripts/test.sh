#!/usr/bin/env bash
# Builds drusk-control and runs every test, installing the Debian packages it needs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

need_packages cmake ninja-build g++ libyaml-dev libgtest-dev libgmock-dev libre2-dev zsh fish

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 300 -j "$(nproc)"
