#!/usr/bin/env bash
# Redraws docs/main-window.png, the README's picture of the main window, on Qt's
# offscreen platform with the Japanese font that setup.sh installs: the window after an
# answer from a scripted target on 127.0.0.1, with a filled name list.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
mkdir -p docs
build/default/tests/tools/readme_screenshot docs/main-window.png
echo "wrote docs/main-window.png"
