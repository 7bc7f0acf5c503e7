#!/usr/bin/env bash
# Installs the Debian 12 packages that only the tests use (scripts/test.sh runs
# it after scripts/install-deps.sh): test runners, the mail servers the tests
# start privately on 127.0.0.1, GnuPG, a D-Bus notification stand-in and the
# package checkers.
#
# It respects a machine that already serves mail: a package that is installed
# already is left as it is (a Dovecot in use keeps running), no mail transport
# is replaced (msmtp comes without msmtp-mta, which would take
# /usr/sbin/sendmail from exim4 or postfix: the tests run msmtp as their own
# sendmail), and the servers it installs are neither started nor left enabled
# as system services.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
packages=(
  # Test runners and what the end-to-end tests run in (network namespaces).
  python3 python3-pytest iproute2 util-linux
  # The formatting check and the fuzz builds (scripts/fuzz.sh).
  clang-format-14 clang libclang-rt-14-dev
  # Mail servers and clients of the tests: Dovecot (POP3), aiosmtpd (SMTP),
  # msmtp (a real sendmail for the hail tests), openssl (a throwaway CA).
  openssl dovecot-core dovecot-pop3d python3-aiosmtpd msmtp
  # PGP, and desktop notifications on a private session bus.
  gnupg gpg-agent dbus-daemon dbus-bin python3-dbusmock
  # The package checks.
  lintian desktop-file-utils appstream
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
# While installing, no service may start: a policy-rc.d that refuses every
# start, unless the machine has one of its own.
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
  own_policy="$policy"
  printf '#!/bin/sh\n# Written by vantrel scripts/install-test-deps.sh while it installs test servers.\nexit 101\n' |
    $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$own_policy"' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends --no-remove -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null

# The services that came with the packages just installed (Dovecot's, for
# one) stay off: not enabled at boot, and stopped where systemd runs.
units=()
scripts=()
for p in "${missing[@]}"; do
  while IFS= read -r f; do
    case "$f" in
      /lib/systemd/system/*.service | /lib/systemd/system/*.socket | \
      /usr/lib/systemd/system/*.service | /usr/lib/systemd/system/*.socket)
        case "$f" in *@.service | *@.socket) ;; *) units+=("$(basename "$f")") ;; esac ;;
      /etc/init.d/*) scripts+=("$(basename "$f")") ;;
    esac
  done < <(dpkg -L "$p" 2>/dev/null || true)
done
for u in "${units[@]}"; do
  if [ -d /run/systemd/system ]; then $SUDO systemctl stop "$u" >/dev/null 2>&1 || true; fi
  if command -v systemctl >/dev/null; then $SUDO systemctl disable "$u" >/dev/null 2>&1 || true; fi
done
for s in "${scripts[@]}"; do
  if [ ! -d /run/systemd/system ]; then $SUDO "/etc/init.d/$s" stop >/dev/null 2>&1 || true; fi
  $SUDO update-rc.d "$s" disable >/dev/null 2>&1 || true
done
