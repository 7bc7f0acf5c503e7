#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and run both programs (and
# to make their Debian package). Nothing here is a server or a service: what
# only the tests use is installed by scripts/install-test-deps.sh.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
packages=(
  # Compiler and build tools.
  build-essential cmake ninja-build pkg-config
  # Qt 6 (Widgets, D-Bus for desktop notifications).
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  # Libraries the programs link: sealed passwords, TLS, sound, mail headers.
  libsodium-dev libssl-dev libasound2-dev libsndfile1-dev libgmime-3.0-dev
  # The unit tests are built with everything else (GoogleTest, GoogleMock).
  libgtest-dev libgmock-dev
  # A font for the dialogs.
  fonts-dejavu-core
  # The menu icons (rendered at build time) and the Debian package (CPack).
  librsvg2-bin dpkg-dev binutils file
)
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${packages[@]}" >/dev/null
