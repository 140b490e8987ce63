#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test TAVI.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  juce-modules-source
  # JUCE's Linux back ends
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev libgl1-mesa-dev
  # codecs that Debian's JUCE links from the system
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
  # the background video's decoding and scaling
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # DSP and numerics
  libfftw3-dev libeigen3-dev
  # the interface font, compiled into the program
  fonts-inter
  # tests and benchmarks, and the format check of changed lines
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # a virtual display for the GUI tests and the standalone program
  xvfb xauth x11-utils
  # the end-to-end tests: real X input, screenshots of the screen, picture comparison
  xdotool x11-apps imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
