#!/usr/bin/env bash
# Installs what is missing, builds everything, and shows what was built. Once the instrument makes
# sound, it renders a short demo phrase to a WAV file and says where it wrote it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${CV9_JOBS:-$(nproc)}"

if [ -x build/tools/cv9-render ] && [ -f tools/demo/demo-phrase.txt ]; then
  mkdir -p out
  build/tools/cv9-render --script tools/demo/demo-phrase.txt --out out/demo.wav
  echo "Demo phrase written to $here/out/demo.wav"
else
  echo "Built:"
  find build -maxdepth 3 -type f \( -name '*.a' -o -perm -u+x \) ! -name '*.sh' ! -path '*/CMakeFiles/*' | sort
fi
