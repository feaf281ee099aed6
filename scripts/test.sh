#!/usr/bin/env bash
# Builds drusk-control and runs every test: the tests on this machine (the Ansible collection's
# included), the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz
# target for a short while, then the arm64 cross build with its tests under qemu and the arm64
# Debian package and its checks (lintian among them), the package installed with dpkg into a
# scratch root and run there, and the menu's tests against the package's copy; builds the Ansible
# collection's tarball.
# First installs the Debian packages that are missing (scripts/install-packages.sh), then checks the
# C++ files' format and the shell scripts, builds with warnings as errors and runs clang-tidy's
# checks; prints the time of each step at the end.
#   FUZZ_SECONDS  how long each fuzz target runs (default 45)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

# Every build of this run, scripts/package-arm64.sh's included, treats warnings as errors.
export DRUSK_WERROR=ON

readonly FUZZ_SECONDS=${FUZZ_SECONDS:-45}
readonly FUZZ_TARGETS=(ini yaml overlays cmdline)

# clang-format's verdict on every C++ and C file that git tracks, against .clang-format.
check_format() {
  git ls-files -z '*.cpp' '*.hpp' '*.c' '*.h' | xargs -0 clang-format --dry-run -Werror
}

# The verdict of shellcheck on the scripts and the shell libraries that they source.
check_scripts() {
  shellcheck scripts/*.sh scripts/lib/*.sh bench/run.sh .ci/run
}

# The checks of .clang-tidy over the program's code, with the native build's compile commands;
# only the findings are shown, not each file's progress line.
check_tidy() {
  run-clang-tidy-19 -p build/test -j "$(nproc)" -quiet "^$PWD/(cmd|internal|tools)/" 2>&1 |
    { grep -vE '^\[[0-9]+/[0-9]+\]|^[0-9]+ warnings? generated\.$' || true; }
}

run_tests() {
  ctest --test-dir "$1" --output-on-failure --timeout 300 -j "$(nproc)"
}

# Configures and builds the build of CMakePresets.json named $1, warnings as errors.
build_preset() {
  cmake --preset "$1" -DDRUSK_WERROR="$DRUSK_WERROR" >/dev/null
  cmake --build --preset "$1"
}

sanitizer_tests() {
  build_preset sanitizers
  # Stop at the first finding, with a whole stack; leaks count as findings.
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 run_tests build/sanitizers
}

# Runs fuzz target $1 for FUZZ_SECONDS from its seeds in fuzz/corpus; new inputs stay in build/.
# The log goes to build/fuzz/$1.log; on a finding its end and the input's path are shown.
run_fuzzer() {
  local target=$1 work=build/fuzz/corpus/$1 log=build/fuzz/$1.log
  mkdir -p "$work" build/fuzz/findings
  if build/fuzz/fuzz/fuzz_"$target" "$work" "fuzz/corpus/$target" \
    -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
    -artifact_prefix=build/fuzz/findings/"$target"- >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
    return 0
  fi
  tail -n 40 "$log"
  echo "fuzz_$target found a fault; the input is in build/fuzz/findings/"
  return 1
}

fuzz_tests() {
  build_preset fuzz
  local target passed=0 failed=0
  for target in "${FUZZ_TARGETS[@]}"; do
    if run_fuzzer "$target"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  echo "fuzz: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The tarball that ansible-galaxy installs: build/ansible/drusk-control-VERSION.tar.gz.
build_collection() {
  ansible-galaxy collection build ansible --output-path build/ansible --force
}

check_arm64_package() {
  bash scripts/check-package.sh build/arm64/drusk-control_*_arm64.deb arm64
}

install_arm64_package() {
  bash scripts/install-test.sh build/arm64/drusk-control_*_arm64.deb
}

test_arm64_package_menu() {
  bash scripts/test-menu-package.sh build/arm64/drusk-control_*_arm64.deb build/test
}

step "packages" bash scripts/install-packages.sh
step "format" check_format
step "shellcheck" check_scripts
# The native build also builds the benchmarks, without running them, so that they keep compiling.
step "native build" build_preset test
step "clang-tidy" check_tidy
step "native tests" run_tests build/test
step "Ansible collection" build_collection
step "sanitizer build and tests" sanitizer_tests
step "fuzzing" fuzz_tests
step "arm64 build, tests under qemu and package" bash scripts/package-arm64.sh --test
step "arm64 package checks" check_arm64_package
step "arm64 package install test" install_arm64_package
step "menu tests on the arm64 package under qemu" test_arm64_package_menu
step_summary
