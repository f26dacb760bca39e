#!/usr/bin/env bash
# Installs what only the browser test needs: Debian's Chromium and npm, and playwright-core exactly
# as web/test/package-lock.json locks it (into web/test/node_modules).
# Exit 3 when the npm registry cannot be reached (no network, or its certificate is not trusted
# here); the failure is remembered in WEB_DIR for an hour, so that runs in between skip at once
# instead of waiting on npm's retries again.
# Usage: scripts/web/driver.sh WEB_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
web=$(mkdir -p "${1:?usage: driver.sh WEB_DIR}" && cd "$1" && pwd)

packages=(chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
. "$here/scripts/lib/packages.sh"
ensure_packages "The browser test" "${packages[@]}"

test_dir=$here/web/test
stamp=$test_dir/node_modules/.tavlorin-lock.json  # the lock file the folder was installed from
if [ -f "$test_dir/node_modules/playwright-core/package.json" ] && cmp -s "$test_dir/package-lock.json" "$stamp"; then
  exit 0
fi
unreachable=$web/npm-unreachable
if [ -f "$unreachable" ] && [ -n "$(find "$unreachable" -mmin -60 2>/dev/null)" ]; then
  echo "scripts/web/driver.sh: the npm registry could not be reached at $(cat "$unreachable"); not trying again before an hour has passed (remove $unreachable to try now)" >&2
  exit 3
fi
if ! (cd "$test_dir" && npm ci --no-audit --no-fund --loglevel=error); then
  date -u '+%Y-%m-%d %H:%M UTC' > "$unreachable"
  echo "scripts/web/driver.sh: cannot install playwright-core from the npm registry (see npm's message above)" >&2
  exit 3
fi
rm -f "$unreachable"
cp "$test_dir/package-lock.json" "$stamp"
