#!/usr/bin/env bash
# Builds the C and C++ libraries of the browser build with emscripten, from Debian's own source
# packages: SDL2, SDL2_image (PNG and JPEG through its bundled decoders, PNG saving through its
# bundled deflate), SDL2_ttf, SDL2_mixer (WAV), FreeType, SQLite and OpenSSL's libcrypto (the
# server's key digests); cpp-httplib and nlohmann-json are headers only.
#
# Debian's emscripten has no SDL of its own, and its "ports" would download from the internet.
# The libraries are kept in a cache folder keyed by the source versions, this script and the
# compiler, so later builds on the same machine reuse them:
#   ${TINDARELS_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tindarels/web-deps}/KEY/{include,lib}
# Prints that folder on its last line of standard output.
#
# The source packages come through apt with a temporary deb-src list made from the machine's own
# apt sources, in a folder of its own: the machine's apt configuration is left as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${TINDARELS_WEB_JOBS:-$(nproc)}
cache=${TINDARELS_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tindarels/web-deps}
sources=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype sqlite3 openssl cpp-httplib)

say() { echo "web-deps: $*" >&2; }

# A temporary apt with the deb-src twins of the machine's deb entries.
apt_dir=$(mktemp -d)
work=""
cleanup() { rm -rf "$apt_dir" ${work:+"$work"}; }
trap cleanup EXIT
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial"
found_sources=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  found_sources=1
done
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/parts/from-sources.list"
  [ -s "$apt_dir/parts/from-sources.list" ] && found_sources=1
fi
[ "$found_sources" -eq 1 ] || { say "no apt sources found under /etc/apt"; exit 1; }
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o APT::Sandbox::User=root -q)
apt-get "${apt_opts[@]}" update >&2

# The key: every source package's version, this script and the compiler.
dscs=$(cd "$apt_dir" && apt-get "${apt_opts[@]}" source --print-uris "${sources[@]}" |
       grep -oE "'[^']+\.dsc'" | tr -d "'" | xargs -n1 basename | sort)
[ "$(echo "$dscs" | wc -l)" -eq "${#sources[@]}" ] || { say "missing source packages:"; say "$dscs"; exit 1; }
key=$( { echo "$dscs"; cat "$0"; emcc --version | head -1; } | sha256sum | cut -c1-16)
prefix="$cache/$key"
if [ -f "$prefix/.done" ]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

say "building into $prefix (first build on this machine: a few minutes)"
start=$(date +%s)
work=$(mktemp -d)
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
(cd "$work" && apt-get "${apt_opts[@]}" source "${sources[@]}" >"$work/source.log" 2>&1) ||
  { cat "$work/source.log" >&2; exit 1; }
srcdir() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -1; }

cmake_lib() {  # NAME SOURCE-DIR CMAKE-ARGS...
  local name=$1 src=$2; shift 2
  say "$name"
  emcmake cmake -S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; say "$name failed"; exit 1; }
}

cmake_lib sdl2 "$(srcdir 'libsdl2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
cmake_lib freetype "$(srcdir 'freetype-2*')" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
sdl_dir=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
cmake_lib sdl2-image "$(srcdir 'libsdl2-image-*')" "${sdl_dir[@]}" -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=ON \
  -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
cmake_lib sdl2-ttf "$(srcdir 'libsdl2-ttf-*')" "${sdl_dir[@]}" -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DFreetype_DIR="$prefix/lib/cmake/freetype"
cmake_lib sdl2-mixer "$(srcdir 'libsdl2-mixer-*')" "${sdl_dir[@]}" -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON

# SQLite's source tree makes its one-file form with its own native tools, then emcc compiles it.
say sqlite
sqlite_src=$(srcdir 'sqlite3-*')
mkdir -p "$work/build-sqlite"
(cd "$work/build-sqlite" && "$sqlite_src/configure" --disable-tcl >"$work/sqlite.log" 2>&1 &&
  make sqlite3.c >>"$work/sqlite.log" 2>&1 &&
  emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DQS=0 >>"$work/sqlite.log" 2>&1 &&
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/") ||
  { tail -40 "$work/sqlite.log" >&2; say "sqlite failed"; exit 1; }

say openssl-libcrypto
ssl_src=$(srcdir 'openssl-*')
(cd "$ssl_src" &&
  ./Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine no-async no-sock \
    no-tests no-ui-console no-afalgeng --prefix="$prefix" CC=emcc AR=emar RANLIB=emranlib \
    >"$work/openssl.log" 2>&1 &&
  make -j "$jobs" build_generated >>"$work/openssl.log" 2>&1 &&
  make -j "$jobs" libcrypto.a >>"$work/openssl.log" 2>&1 &&
  cp libcrypto.a "$prefix/lib/" && cp -r include/openssl "$prefix/include/") ||
  { tail -40 "$work/openssl.log" >&2; say "openssl failed"; exit 1; }

# Header-only libraries: cpp-httplib's header as its source ships it (Debian's installed one
# expects the shared library), nlohmann-json from the installed package.
cp "$(find "$(srcdir 'cpp-httplib-*')" -maxdepth 1 -name httplib.h)" "$prefix/include/"
cp -r /usr/include/nlohmann "$prefix/include/"

echo "$dscs" >"$prefix/SOURCES"
touch "$prefix/.done"
say "built in $(($(date +%s) - start)) s"
echo "$prefix"
