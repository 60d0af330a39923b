#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: in the normal
# build and in the AddressSanitizer + UBSan build, then runs every fuzz target
# for a bounded time in the clang fuzz build (fuzz/README.md), then builds the
# web version and runs its browser tests (tests/web). Fails if any of them
# fails or if a build finds no test at all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export SDL_AUDIODRIVER=dummy
status=0
run_suite() {
  local dir=$1; shift
  echo "== building $dir"
  "$root/scripts/build.sh" "$dir" "$@"
  echo "== testing $dir"
  if ! ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600; then
    echo "== FAILED: tests in $dir"
    status=1
  fi
}
run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTINDARELS_SANITIZE=ON -DTINDARELS_BUILD_BENCH=OFF
# A plain configure, as a user or a packager runs it (no -Werror), must build and install.
echo "== plain Release build and install"
release="$root/build-release"
mkdir -p "$release"
if { cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DTINDARELS_BUILD_TESTS=OFF \
       -DTINDARELS_BUILD_BENCH=OFF &&
     cmake --build "$release" -j "$(nproc)" &&
     rm -rf "$release/stage" &&
     DESTDIR="$release/stage" cmake --install "$release" --prefix /usr; } >"$release/build.log" 2>&1; then
  for f in bin/tindarels bin/tindarels-server share/applications/tindarels.desktop \
           share/icons/hicolor/scalable/apps/tindarels.svg share/tindarels/assets/MANIFEST.txt; do
    [ -e "$release/stage/usr/$f" ] || { echo "== FAILED: the install lacks $f"; status=1; }
  done
else
  tail -40 "$release/build.log"
  echo "== FAILED: plain Release build (whole log: $release/build.log)"
  status=1
fi
echo "== building and running the fuzz targets ($root/build-fuzz)"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DTINDARELS_FUZZ=ON \
       -DTINDARELS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
   ! cmake --build "$root/build-fuzz" -j "$(nproc)" --target tindarels_fuzzers ||
   ! ctest --test-dir "$root/build-fuzz" -L fuzz --output-on-failure --no-tests=error -j 6; then
  echo "== FAILED: fuzz targets (a crashing input is kept in build-fuzz/fuzz/work/)"
  status=1
fi
# The browser build (its libraries are cached after the first build on a machine) and its tests
# in headless Chromium, against the pictures of the desktop build above.
echo "== building the web version and testing it in headless Chromium (tests/web)"
if ! "$root/scripts/build-web.sh" >"$root/build-web.log" 2>&1; then
  tail -40 "$root/build-web.log"
  echo "== FAILED: the web build (whole log: $root/build-web.log)"
  status=1
elif ! (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error && node --test); then
  echo "== FAILED: the web tests"
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "== benchmarks build and start"
  for b in "$root"/build/bench/*_bench; do
    [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.01 >/dev/null || { echo "== FAILED: $b"; status=1; }
  done
  node "$root/bench/web/startup.js" || { echo "== FAILED: bench/web/startup.js"; status=1; }
fi
exit "$status"
