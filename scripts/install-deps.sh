#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test both programs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev \
  libsodium-dev libgtest-dev libgmock-dev libasound2-dev \
  clang libclang-rt-14-dev clang-format-14 \
  python3 python3-pytest iproute2 util-linux \
  fonts-dejavu-core \
  libssl-dev openssl dovecot-core dovecot-pop3d python3-aiosmtpd msmtp-mta \
  libsndfile1-dev libgmime-3.0-dev gnupg gpg-agent dbus-daemon dbus-bin python3-dbusmock \
  lintian desktop-file-utils appstream librsvg2-bin dpkg-dev binutils file >/dev/null
# Where apt starts the system's own dovecot or msmtpd, they do not disturb the
# tests: the mail-server fixtures (tests/support/servers/) run private copies
# from their own configuration on free ports of 127.0.0.1.
