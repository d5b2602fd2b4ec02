#!/usr/bin/env bash
# Installs what is needed, checks the sources' format, builds, and runs every test: all of them
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the threading tests (suites named
# *Concurrency) under ThreadSanitizer. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-format.sh

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Line tables (-g1) are all the sanitizers' reports need, and they build faster than full debug info.
build_and_test() {
  local dir=$1 sanitizer=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE="$sanitizer" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
  cmake --build "$dir" --parallel "$jobs"
  # ThreadSanitizer cannot map its shadow memory under the kernel's full address randomisation.
  setarch "$(uname -m)" -R ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --no-tests=error
}

build_and_test build/asan address
build_and_test build/tsan thread
