#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing (Debian packages by name).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev libcurl4-openssl-dev libpugixml-dev libjsoncpp-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libxml2-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstrtspserver-1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools ffmpeg
  libasound2-dev libspandsp-dev
  nodejs npm iproute2
  libwxgtk3.2-dev libjpeg-dev xvfb xauth xdotool
  clang libclang-rt-14-dev
)

# Node.js may come from another source than Debian's package; npm then ships with it.
have_npm=0
command -v npm >/dev/null 2>&1 && have_npm=1

wanted=()
for p in "${packages[@]}"; do
  if [ "$have_npm" = 1 ] && { [ "$p" = nodejs ] || [ "$p" = npm ]; }; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || wanted+=("$p")
done
if [ ${#wanted[@]} -gt 0 ]; then
  echo "setup: installing ${wanted[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${wanted[@]}"
fi
