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
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -q
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "The web build needs these Debian packages, which are not installed:" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# The test's driver, exactly as locked.
test_dir=$here/web/test
stamp=$test_dir/node_modules/.tavlorin-lock.json  # the lock file the folder was installed from
if [ ! -f "$test_dir/node_modules/playwright-core/package.json" ] ||
   ! cmp -s "$test_dir/package-lock.json" "$stamp"; then
  (cd "$test_dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$test_dir/package-lock.json" "$stamp"
fi
