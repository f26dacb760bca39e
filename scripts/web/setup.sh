#!/usr/bin/env bash
# Installs what the web build needs on Debian 12: emscripten (with Debian's node) and python3 for
# the page's server. Debian's packages only: building and serving the page never needs the network
# beyond the machine's own apt. The browser test's extras are scripts/web/driver.sh's.
# Usage: scripts/web/setup.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
packages=(emscripten dpkg-dev python3)
command -v node >/dev/null || packages+=(nodejs)
. "$here/scripts/lib/packages.sh"
ensure_packages "The web build" "${packages[@]}"
