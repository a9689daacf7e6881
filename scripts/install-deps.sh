#!/usr/bin/env bash
# Installs every Debian package the build, the application, the tests and the
# benchmarks need. Does nothing when all of them are present.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build make pkg-config ccache
  clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-tools-dev qt6-l10n-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fontconfig
  xdg-utils xvfb xauth
  qt6-translations-l10n
  fonts-morisawa-bizud-gothic
  qt6-svg-dev
  dpkg-dev file desktop-file-utils
  zlib1g-dev libxxhash-dev
  libtomlplusplus-dev libssl-dev python3
  poppler-utils
  parallel
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
