#!/usr/bin/env bash
# Runs the page tests: the logic tests (Vitest), then the page build and the browser tests that drive
# it in headless Debian Chromium (playwright-core, /usr/bin/chromium). When the plug-in's dump tool
# has been built (build/tools/cv9-dump, or CV9_DUMP_TOOL), the page's display curves and knob layout
# are also compared with the files it writes (with CI=true a missing tool is a failure). Exits
# non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here/web"

if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund
fi

dump_tool="${CV9_DUMP_TOOL:-$here/build/tools/cv9-dump}"
if [ -x "$dump_tool" ]; then
  dumps="$(mktemp -d)"
  trap 'rm -rf "$dumps"' EXIT
  CV9_DUMP_CURVES_PATH="$dumps/curves.json" CV9_DUMP_FX_LAYOUT_PATH="$dumps/fx-layout.json" "$dump_tool"
  export CV9_PAGE_CURVES_FIXTURE="$dumps/curves.json"
  export CV9_PAGE_FX_LAYOUT_FIXTURE="$dumps/fx-layout.json"
elif [ "${CI:-}" = "true" ]; then
  echo "test-web: $dump_tool is missing; in CI the curve and layout parity tests must run" >&2
  exit 1
else
  echo "test-web: $dump_tool not built; the curve and layout parity tests are skipped"
fi

npm test
