#!/usr/bin/env bash
# Runs the package's own tests (debian/tests) as autopkgtest runs them, with its null
# runner: the binary packages that the test deb_package built are installed into this
# system, tested there, and purged again unless they were installed before.
#   autopkgtest_test.sh PACKAGE-DIR VERSION
set -euo pipefail
packages=$1 version=$2
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v autopkgtest >/dev/null || skip "needs autopkgtest (scripts/setup.sh --test installs it)"
[[ $(id -u) -eq 0 ]] || skip "the null runner installs the packages into this system: run as root"
arch=$(dpkg --print-architecture)
debs=("$packages/norvex_${version}_$arch.deb" "$packages/norvex-cli_${version}_$arch.deb")
for built in "$packages/norvex_$version.dsc" "${debs[@]}"; do
  [[ -f $built ]] || { echo "FAIL: no $built (the test deb_package builds it)"; exit 1; }
done

installed_before=()
for package in norvex norvex-cli; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    installed_before+=("$package")
  fi
done
purge() {
  local package
  for package in norvex norvex-cli; do
    if [[ " ${installed_before[*]} " != *" $package "* ]]; then
      dpkg --purge "$package" >/dev/null 2>&1 || true
    fi
  done
}
trap purge EXIT

out=$packages/autopkgtest
rm -rf "$out"
status=0
autopkgtest --output-dir "$out" "${debs[@]}" "$packages/norvex_$version.dsc" -- null \
  >"$packages/autopkgtest.log" 2>&1 || status=$?
[[ -f $out/summary ]] && cat "$out/summary"
if [[ $status -ne 0 ]]; then
  tail -n 60 "$packages/autopkgtest.log"
  echo "FAIL: autopkgtest exited $status (log: $packages/autopkgtest.log)"
  exit 1
fi
