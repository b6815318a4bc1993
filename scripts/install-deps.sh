#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need, then the page's npm packages.
# Idempotent: safe to run again; it only installs what is missing. Run as root on Debian 12.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsimdjson-dev libstb-dev
  # JACK1 only: installing jackd2 would remove the RtAudio and RtMidi development packages.
  librtaudio-dev librtmidi-dev jackd1 libjack-dev libasound2-dev python3-jack-client
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth xclip
  # The VST3 editor: XCB in the plug-in, Xlib in the editor process and the X11 test host.
  libxcb1-dev libx11-dev
  juce-modules-source-data
  nodejs chromium fonts-noto-cjk
  python3 python3-mido python3-numpy
  locales sox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Tests that check C-locale number formatting run under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi

if [ -f "$here/web/package-lock.json" ]; then
  (cd "$here/web" && npm ci --no-audit --no-fund)
fi
