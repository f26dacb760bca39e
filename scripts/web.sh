#!/usr/bin/env bash
# Sets up, builds the web version and serves it on this machine: open the address it prints.
# Usage: scripts/web.sh [PORT]   (default 8080)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
"$here/scripts/web/setup.sh"
"$here/scripts/web/build.sh" "$here/build/web" "$here/build"
exec python3 "$here/scripts/web/serve.py" "$here/build/web/page" "${1:-8080}"
