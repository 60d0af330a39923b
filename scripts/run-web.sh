#!/usr/bin/env bash
# Sets up the machine, builds the browser version and serves it on 127.0.0.1 (PORT, default
# 8080). The whole game plays in the page, battles included, with no server of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8080}
"$root/scripts/setup.sh"
"$root/scripts/build-web.sh"
echo
echo "Open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)."
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build-web/site"
