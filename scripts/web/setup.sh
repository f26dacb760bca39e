#!/usr/bin/env bash
# Installs what the web build and its browser test need on Debian 12: emscripten, node and npm,
# Chromium, and playwright-core (from web/test/package-lock.json, into web/test/node_modules).
# Usage: scripts/web/setup.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

# Debian's packages; node and npm come with Debian's nodejs unless a node is already installed.
packages=(emscripten chromium dpkg-dev python3)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
. "$here/scripts/lib/packages.sh"
ensure_packages "The web build" "${packages[@]}"

# The test's driver, exactly as locked.
test_dir=$here/web/test
stamp=$test_dir/node_modules/.tavlorin-lock.json  # the lock file the folder was installed from
if [ ! -f "$test_dir/node_modules/playwright-core/package.json" ] ||
   ! cmp -s "$test_dir/package-lock.json" "$stamp"; then
  if ! (cd "$test_dir" && npm ci --no-audit --no-fund --loglevel=error); then
    # Exit 3: the npm registry could not be reached (no network, or its certificate is not
    # trusted here); the caller decides whether the browser test can be skipped.
    echo "scripts/web/setup.sh: cannot install playwright-core from the npm registry (see npm's message above)" >&2
    exit 3
  fi
  cp "$test_dir/package-lock.json" "$stamp"
fi
