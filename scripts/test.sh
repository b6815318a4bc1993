#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build, the AddressSanitizer +
# UndefinedBehaviorSanitizer build, ThreadSanitizer for the tests that drive two threads, and the
# page tests; the benchmarks are compiled, not run. Exits non-zero when anything fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/install-deps.sh
bash scripts/check-layout.sh
bash scripts/format.sh --check

jobs="${CV9_JOBS:-$(nproc)}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

configure() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV9_WERROR="$werror" "$@" >/dev/null
}

echo "== plain build"
configure build
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure build-asan -DCV9_SANITIZE=address,undefined -DCV9_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer (two-thread tests)"
configure build-tsan -DCV9_SANITIZE=thread -DCV9_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target cv9_tsan_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan

if [ -f web/package.json ]; then
  echo "== page tests"
  bash scripts/test-web.sh
fi
