#!/usr/bin/env bash
# Installs what is missing, builds everything, installs the VST3 plug-ins for the current user and
# renders a short demo phrase through the instrument to a WAV file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${CV9_JOBS:-$(nproc)}"

if [ -d build/vst3/Corvel9.vst3 ]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Corvel9.vst3" "$HOME/.vst3/Corvel9FX.vst3"
  cp -r build/vst3/Corvel9.vst3 build/vst3/Corvel9FX.vst3 "$HOME/.vst3/"
  echo "VST3 plug-ins installed in $HOME/.vst3 (Corvel9.vst3, Corvel9FX.vst3)"
fi

build/tools/cv9-render --notes tools/render/demo-notes.txt --out build/demo.wav
echo "Demo phrase written to $here/build/demo.wav"
