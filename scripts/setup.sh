#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, only what is missing.
set -euo pipefail
# libgmp-dev: the PAR-sheet tool's exact fractions; a sheet's denominators (38^5 draws times the
# free-spin series) outgrow 128 bits, and a rational type of our own would be more code to trust.
# libpq-dev, postgresql: the game server's PostgreSQL storage, and the server its tests start.
# haproxy: the load balancer the fleet test puts in front of three server processes.
# emscripten, chromium, node and npm (Debian's, unless they are on PATH): the browser build and
# its tests (scripts/build-web.sh); dpkg-dev (apt-get source) and tcl (SQLite's one-file source)
# for its libraries, fonttools to cut its fonts down, optipng to pack its pictures tighter.
packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev libsqlite3-dev
  libpq-dev postgresql haproxy
  googletest libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev
  fonts-dejavu-core fonts-liberation xvfb xauth curl
  clang libclang-rt-14-dev
  emscripten chromium fonttools optipng dpkg-dev tcl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
