#!/usr/bin/env bash
# Builds the mail checker and prints the figures of its preview: the query of a
# 500-message mailbox beside a plain Python poplib script issuing the same
# commands, plain and over STLS. Needs root (Dovecot) and runs in a network
# namespace of its own.
set -euo pipefail
COURLET_BENCH=bench_preview.py exec "$(dirname "$0")/bench-courlet.sh"
