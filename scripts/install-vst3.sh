#!/usr/bin/env bash
# Installs the two VST3 bundles of a build (default build/vst3) for the current user, in ~/.vst3.
# The build keeps its debug information for development; the installed copies are the same
# optimised code without it (the plug-in library and the editor program; about a fifteenth of the
# size). Prints each installed bundle's size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
from="${1:-$here/build/vst3}"
dest="$HOME/.vst3"

mkdir -p "$dest"
for bundle in Corvel9.vst3 Corvel9FX.vst3; do
  if [ ! -d "$from/$bundle" ]; then
    echo "install-vst3: $from/$bundle is missing (build first)" >&2
    exit 1
  fi
  rm -rf "${dest:?}/$bundle"
  cp -r "$from/$bundle" "$dest/"
  # The plug-in library and the editor program beside it.
  find "$dest/$bundle/Contents" -type f \( -name '*.so' -o -perm -u+x \) -exec strip --strip-debug --strip-unneeded {} +
  echo "Installed $dest/$bundle ($(du -sh "$dest/$bundle" | cut -f1), without debug information)"
done
