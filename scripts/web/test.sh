#!/usr/bin/env bash
# Builds the web page and drives it in headless Chromium (tests/web/*.test.mjs, node's runner).
# Usage: scripts/web/test.sh [NATIVE_BUILD_DIR]   (the page goes to NATIVE_BUILD_DIR/web)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(mkdir -p "${1:-$here/build}" && cd "${1:-$here/build}" && pwd)
"$here/scripts/web/setup.sh"
rc=0
"$here/scripts/web/driver.sh" "$build/web" || rc=$?
if [ "$rc" -eq 3 ]; then
  # Without the registry there is no browser driver: say so plainly rather than fail the
  # native tests' run for want of a download.
  echo "WEB TEST SKIPPED: playwright-core could not be installed from the npm registry on this machine." >&2
  exit 0
elif [ "$rc" -ne 0 ]; then
  exit "$rc"
fi
"$here/scripts/web/build.sh" "$build/web" "$build"
export TAVLORIN_WEB_PAGE="$build/web/page" TAVLORIN_WEB_SHOTS="$build/web/shots"
exec node --test "$here"/tests/web/*.test.mjs
