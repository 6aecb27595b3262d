#!/usr/bin/env bash
# Installs the build into a scratch root (DESTDIR) under the configured prefix and checks
# the installed tree.
#   install_test.sh BUILD-DIR WORK-DIR CHECK-ARGS...
set -euo pipefail
build=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
if ! DESTDIR="$work/root" cmake --install "$build" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  exit 1
fi
exec python3 "$(dirname "$0")/check_installed_tree.py" "$work/root" "$@"
