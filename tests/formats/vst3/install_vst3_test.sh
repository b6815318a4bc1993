#!/usr/bin/env bash
# scripts/install-vst3.sh into a private home: both bundles land in ~/.vst3 with their entry points,
# no debug sections in the library or the editor program beside it, smaller than the build's copy,
# and the install says each size. How much smaller
# depends on the build (a plain build loses nine tenths, a sanitizer build's code stays large), so
# the size check only asks that the debug information is gone from the file, not a ratio.
set -euo pipefail
script="$1"
build_vst3="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

out="$(HOME="$home" bash "$script" "$build_vst3")"
echo "$out"
status=0
for bundle in Corvel9 Corvel9FX; do
  so="$home/.vst3/$bundle.vst3/Contents/x86_64-linux/$bundle.so"
  if [ ! -f "$so" ]; then
    echo "FAIL: $so was not installed"
    status=1
    continue
  fi
  for file in "$so" "$home/.vst3/$bundle.vst3/Contents/x86_64-linux/corvel9-editor"; do
    if [ ! -f "$file" ] || readelf -S "$file" | grep -q '\.debug_'; then
      echo "FAIL: $file is missing or carries debug sections"
      status=1
    fi
  done
  for symbol in GetPluginFactory ModuleEntry ModuleExit; do
    nm -D --defined-only "$so" | grep -qw "$symbol" || { echo "FAIL: $so lost $symbol"; status=1; }
  done
  size=$(stat -c %s "$so")
  built=$(stat -c %s "$build_vst3/$bundle.vst3/Contents/x86_64-linux/$bundle.so")
  if [ "$size" -ge "$built" ]; then
    echo "FAIL: $so is $size bytes, the build's copy $built"
    status=1
  fi
  echo "$out" | grep -q "Installed $home/.vst3/$bundle.vst3 ([0-9.,]*[KM]" || { echo "FAIL: no size said for $bundle"; status=1; }
done
exit "$status"
