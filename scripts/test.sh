#!/usr/bin/env bash
# Sets up what is missing (Debian packages, test peers), builds, and runs every test.
# Tests against Samba's nmbd need root (they create network namespaces); without root
# they are skipped with a message saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
scripts/build.sh default
ctest --preset default --output-on-failure -j "$(nproc)" "$@"
