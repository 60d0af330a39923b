#!/usr/bin/env bash
# Builds the browser version into build-web/site/: the page, tindarels.{js,wasm,data}, the
# manifest, the icon and the service worker, ready for any static web host.
#   1. the emscripten libraries (build-web-deps.sh, cached across builds);
#   2. the generated art, from the desktop build's generator (build/);
#   3. the page's data: the art (its pictures packed tighter), and the fonts the game names cut
#      down to the characters a player meets (the game's texts are ASCII; a typed name may use
#      Latin-1 and Latin Extended-A, the common punctuation and the euro): a whole font is mostly
#      glyphs it never draws;
#   4. the game with emcmake, then the page's own files beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
out=${TINDARELS_WEB_BUILD:-$root/build-web}
jobs=${TINDARELS_WEB_JOBS:-$(nproc)}

deps=$("$root/scripts/build-web-deps.sh" | tail -1)

if [ ! -f "$root/build/CMakeCache.txt" ]; then
  "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$root/build" -j "$jobs" --target tindarels_assets >/dev/null

echo "web: the page's data"
data="$out/data"
rm -rf "$data"
mkdir -p "$data/fonts/dejavu" "$data/fonts/liberation"
cp -r "$root/build/assets" "$data/assets"
rm -f "$data/assets/.stamp"
unicodes="U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122"
subset() {  # FONT OUT
  pyftsubset "$1" --unicodes="$unicodes" --output-file="$2" --layout-features='*' \
    --notdef-outline 2>/dev/null
}
for f in DejaVuSans DejaVuSans-Bold DejaVuSans-BoldOblique DejaVuSansMono DejaVuSerif; do
  subset "/usr/share/fonts/truetype/dejavu/$f.ttf" "$data/fonts/dejavu/$f.ttf"
done
for f in LiberationSans-Regular LiberationSans-Bold LiberationSerif-Regular LiberationMono-Regular; do
  subset "/usr/share/fonts/truetype/liberation/$f.ttf" "$data/fonts/liberation/$f.ttf"
done
for f in "$data"/assets/fonts/*.ttf; do
  [ -e "$f" ] && subset "$f" "$f.cut" && mv "$f.cut" "$f"
done
# The generator's pictures are deflated for speed; the page's copies are packed again at a higher
# effort. Lossless, and their colour type and depth are kept, so every pixel decodes as before.
find "$data/assets" -name '*.png' -print0 |
  xargs -0 -P "$jobs" -n 8 optipng -quiet -o2 -nb -nc -np -strip all

echo "web: the game (emscripten)"
mkdir -p "$out"
emcmake cmake -S "$root/web" -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DTINDARELS_WEB_DEPS="$deps" -DTINDARELS_WEB_ASSETS="$data" >"$out/configure.log" 2>&1 ||
  { tail -30 "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$jobs"

site="$out/site"
rm -rf "$site"
mkdir -p "$site"
cp "$out"/tindarels.js "$out"/tindarels.wasm "$out"/tindarels.data "$site/"
cp "$root"/web/page/* "$site/"
# The service worker's cache is named after what it holds, so a new build replaces the old.
version=$(cat "$site"/tindarels.js "$site"/tindarels.wasm "$site"/tindarels.data "$site"/index.html \
          "$site"/tindarels-page.js | sha256sum | cut -c1-12)
sed -i "s/@VERSION@/$version/" "$site/sw.js"
echo "web: built $site"
