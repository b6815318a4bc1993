#!/usr/bin/env bash
# Formats the project's C++ (clang-format, .clang-format) and the page's TypeScript (prettier from the
# page's packages, web/.prettierrc.json) in place. With --check it changes nothing and exits 1 when a
# file is not formatted, naming it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

check=0
[ "${1:-}" = "--check" ] && check=1

mapfile -t cpp < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc')
mapfile -t ts < <(git ls-files -- 'web/*.ts' 'web/*.tsx' | sed 's#^web/##')

status=0
if [ "$check" -eq 1 ]; then
  if ! clang-format --dry-run -Werror "${cpp[@]}" 2>/tmp/cv9-format-check.$$; then
    grep -oE '^[^:]+\.(h|hpp|cpp|cc):' /tmp/cv9-format-check.$$ | sort -u | sed 's/:$//; s/^/format: not formatted: /'
    status=1
  fi
  rm -f /tmp/cv9-format-check.$$
  if [ "${#ts[@]}" -gt 0 ]; then
    (cd web && npx --no-install prettier --check --log-level warn "${ts[@]}") || status=1
  fi
  [ "$status" -eq 0 ] && echo "format: every file is formatted"
  exit "$status"
fi

clang-format -i "${cpp[@]}"
if [ "${#ts[@]}" -gt 0 ]; then
  (cd web && npx --no-install prettier --write --log-level warn "${ts[@]}")
fi
