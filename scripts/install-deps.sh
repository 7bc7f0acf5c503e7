#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test both programs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev \
  libsodium-dev libgtest-dev libgmock-dev libasound2-dev \
  clang libclang-rt-14-dev clang-format-14 \
  python3 python3-pytest iproute2 util-linux \
  fonts-dejavu-core >/dev/null
