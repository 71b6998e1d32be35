#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the renderer and the
# Windows cross build need. Run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libglew-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  mesa-vulkan-drivers libvulkan1
  libgtest-dev libgmock-dev libbenchmark-dev glslang-tools khronos-api python3
  spirv-tools
  libpng-dev ffmpeg
  libglfw3-dev libimgui-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine wine64 xvfb xauth
  dpkg-dev
  zip unzip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
