#!/usr/bin/env bash
# Checks that dependencies between the top-level folders point one way: the DSP, parameter, engine
# and rack code include nothing bound to the framework or the platform, the engine and the rack do
# not include each other, the file functions of io/ stand on the platform layer alone, MIDI and patch
# code include nothing of core/, and only the plug-in's own builds, tools, benchmarks and tests
# include the plug-in class; local time is read through the platform layer only. Exits 1 on a breach.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

status=0
# breach FOLDERS PATTERN WHY: files under FOLDERS whose includes match PATTERN break the rule.
breach() {
  local folders="$1" pattern="$2" why="$3" hits
  # shellcheck disable=SC2086
  hits="$(git ls-files -- $folders | grep -E '\.(h|hpp|cpp|cc)$' | xargs -r grep -HnE "^\s*#\s*include\s*\"($pattern)" || true)"
  if [ -n "$hits" ]; then
    echo "check-layout: $why:"
    echo "$hits"
    status=1
  fi
}

breach "engine fx dsp params" "core/|framework/|platform/" "engine/, fx/, dsp/ and params/ include framework, platform or plug-in code"
breach "fx" "engine/" "fx/ includes the voice engine"
breach "engine" "fx/" "engine/ includes the effects rack"
breach "dsp params" "engine/|fx/|midi/|presets/|editor/" "dsp/ and params/ include code that depends on them"
breach "midi presets" "core/|framework/|editor/" "midi/ and presets/ include the plug-in, its framework or the editor"
breach "io" "core/|framework/|engine/|fx/|midi/|presets/|editor/" "io/ includes code that depends on it"
breach "framework" "core/|params/|dsp/|engine/|fx/|midi/|presets/|editor/" "framework/ includes product code (it stands on platform/ and io/ only)"

outside="$(git ls-files | grep -E '\.(h|hpp|cpp|cc)$' | grep -vE '^(core|tools|bench|tests|formats|app|editions)/' || true)"
if [ -n "$outside" ]; then
  hits="$(echo "$outside" | xargs -r grep -HnE '^\s*#\s*include\s*"core/plugin/' || true)"
  if [ -n "$hits" ]; then
    echo "check-layout: only the plug-in's builds, tools, benchmarks and tests include core/plugin:"
    echo "$hits"
    status=1
  fi
fi

# Local time goes through the platform layer (platform/Clock.h), like the clock: the C library's
# calls for it differ between the targets (one has no localtime_r).
hits="$(git ls-files | grep -E '\.(h|hpp|cpp|cc)$' | grep -vE '^(platform|tests)/' |
  xargs -r grep -HnE '\b(localtime|gmtime)(_r|_s)?\s*\(' || true)"
if [ -n "$hits" ]; then
  echo "check-layout: local time is read outside platform/ (use platform::LocalTimeNow):"
  echo "$hits"
  status=1
fi

[ "$status" -eq 0 ] && echo "check-layout: dependencies point one way"
exit "$status"
