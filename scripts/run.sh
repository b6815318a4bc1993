#!/usr/bin/env bash
# Installs what is missing, builds everything and installs the VST3 plug-ins for the current user
# (optimised, without debug information; their sizes are printed).
# With a display (DISPLAY or WAYLAND_DISPLAY set) it then starts the standalone instrument,
# build/app/Corvel9. Without one, or with --demo, it renders a short demo phrase through the
# instrument to build/demo.wav and captures the standalone program's window to
# build/standalone.png under a virtual display.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

demo=false
[ "${1:-}" = "--demo" ] && demo=true
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && demo=true

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${CV9_JOBS:-$(nproc)}"

# build/ keeps its debug information for development; the installed bundles go without it.
[ -d build/vst3/Corvel9.vst3 ] && bash scripts/install-vst3.sh build/vst3

if [ "$demo" = false ]; then
  echo "Starting $here/build/app/Corvel9 (audio through JACK by default; File > Preferences... to choose)"
  exec build/app/Corvel9
fi

build/tools/cv9-render --notes tools/render/demo-notes.txt --out build/demo.wav
echo "Demo phrase written to $here/build/demo.wav"
rm -f build/standalone.png
if xvfb-run -a -s "-screen 0 1920x1200x24" build/app/Corvel9 --screenshot "$here/build/standalone.png"; then
  echo "The standalone program's window captured to $here/build/standalone.png"
else
  echo "The standalone program's window could not be captured (see corvel9.log in the temporary folder)"
fi
echo "On a desktop, start the program with: $here/build/app/Corvel9 (or Corvel9FX for the effect-only edition)"
