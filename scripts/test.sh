#!/usr/bin/env bash
# Sets up, builds and runs every test: the native ones (ctest) and the browser test of the web page.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
"$here/scripts/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The web version in a phone-sized headless Chromium (the page is built into $build/web).
"$here/scripts/web/test.sh" "$build"
