#!/usr/bin/env bash
# Redraws docs/main-window.png, the README's picture of the main window, on Qt's
# offscreen platform with the Japanese font that setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
mkdir -p docs
build/default/tests/tools/readme_screenshot docs/main-window.png
echo "wrote docs/main-window.png"
