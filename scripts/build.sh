#!/usr/bin/env bash
# Configures and builds one preset (default: "default"), all of it or only the targets
# named after it, showing the build's progress. Used by run.sh and test.sh.
#   scripts/build.sh [PRESET [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
targets=("${@:2}")
if [[ ! -f build/$preset/build.ninja ]]; then
  echo "norvex: configuring build/$preset" >&2
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" ${targets[@]+--target "${targets[@]}"}
