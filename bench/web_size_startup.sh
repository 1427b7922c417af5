#!/usr/bin/env bash
# Brotli download size of the web build and time to its first drawn frame in headless Chromium.
# Builds build-web/ first when it is missing. Usage: bench/web_size_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -s build-web/index.html ]] || scripts/build-web
[[ -d tests/web/node_modules/playwright-core ]] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
exec node bench/web_size_startup.mjs build-web "${1:-5}"
