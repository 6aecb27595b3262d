#!/usr/bin/env bash
# Sets up what is missing (Debian packages), builds the window program and what it needs
# (not the tests and benchmarks), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default norvex
exec build/default/src/app/norvex "$@"
