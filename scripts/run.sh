#!/usr/bin/env bash
# Sets up what is missing (Debian packages), builds, and starts the Norvex window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
exec build/default/src/app/norvex "$@"
