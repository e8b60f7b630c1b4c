#!/usr/bin/env bash
# Runs every test: installs what is missing, builds and runs ctest.
#   ./test.sh            all tests in build/
#   ./test.sh --sanitize every test but the fuzzers and the slow label under ASan and UBSan, in build-asan/
#   ./test.sh --tsan     the platform, shell, capture, screens (and screenpeers) and app suites and the gallery's tests under ThreadSanitizer, in build-tsan/
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
tools/scripts/deps.sh

jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
export OMP_THREAD_LIMIT=1  # tests run side by side; see cmake/LumOCR.cmake
case "${1:-}" in
--sanitize)
  # The test suites and what their tests start, no other tool.
  LUM_BUILD_TARGET=lum_test_suites \
    tools/scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUM_SANITIZE=ON -DLUM_BUILD_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The fuzzers build their own sanitized programs with clang. The slow label's
  # long runs watch memory and handles over time, which the sanitizers'
  # own bookkeeping would drown; they run in the plain build.
  ctest --test-dir build-asan -E '^imaging_fuzzers$' -LE slow --output-on-failure -j "$jobs"
  ;;
--tsan)
  # suite[:gtest filter]. The dialogs suite: the gallery's run, whose worker shares words with the GUI thread.
  runs=(platform_tests shell_tests capture_tests screens_tests screenpeers_tests app_tests "dialogs_tests:GalleryTest.*")
  # Only these suites and what their tests start.
  LUM_BUILD_TARGET="${runs[*]%%:*}" \
    tools/scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUM_TSAN=ON -DLUM_BUILD_BENCH=OFF
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  # Each test in a process of its own, from the build folder, as ctest runs them;
  # a failing test shows the output of the run that failed, since a race may not come again.
  # Every suite's tests in one queue, the scenarios and peers (the long ones)
  # first, so that the last to finish are short; two processes a core, since a
  # process that ends with threads still running sleeps a second before its
  # exit checks and leaves its core to another.
  cd build-tsan
  for entry in "${runs[@]}"; do
    suite=${entry%%:*}
    filter='*'
    [ "$suite" = "$entry" ] || filter=${entry#*:}
    [ -x "bin/$suite" ] || continue
    "bin/$suite" --gtest_list_tests --gtest_filter="$filter-*Slow.*" |
      awk -v bin="bin/$suite" '/^[^ ]/ { s = $1 } /^  / { print bin, s $1 }' | grep -v DISABLED_
  done | awk '{ print ($2 ~ /E2E\./ ? 0 : $2 ~ /Peer\./ ? 1 : 2), $0 }' | sort -s -k1,1n | cut -d' ' -f2- |
    xargs -P "$((jobs * 2))" -L 1 sh -c 'log=$(mktemp); "$0" --gtest_filter="$1" > "$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 255; }; rm -f "$log"'
  ;;
"")
  tools/scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
  ctest --test-dir build --output-on-failure -j "$jobs"
  ;;
*)
  echo "usage: ./test.sh [--sanitize | --tsan]" >&2
  exit 2
  ;;
esac
