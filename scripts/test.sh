#!/usr/bin/env bash
# Sets up what is missing (Debian packages, test peers), builds, and runs every test.
# Set-up (which may fetch packages) and the build run here; the tests run inside
# scripts/offline.sh, a network namespace with only a loopback, from which nothing they
# send can leave the machine: the labs, blocks and X sessions they make hang off it. That
# takes root, as the tests against Samba's nmbd do; without root those are skipped with
# a message saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
scripts/build.sh default
if [[ $(id -u) -eq 0 ]]; then
  exec scripts/offline.sh ctest --preset default --output-on-failure -j "$(nproc)" "$@"
fi
echo "test.sh: not root, so the tests run in this namespace and those that need root skip" >&2
exec ctest --preset default --output-on-failure -j "$(nproc)" "$@"
