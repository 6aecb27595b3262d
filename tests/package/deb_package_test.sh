#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree, as `dpkg-buildpackage -us -uc
# -b` does (without running the test suite a second time), lints it, unpacks it into a
# scratch root and checks the installed tree. Also checks that what the package build
# leaves in the tree is ignored by git and removed by `debian/rules clean`.
#   deb_package_test.sh SOURCE-DIR WORK-DIR APP-ID VERSION
set -euo pipefail
source_dir=$1 work=$2 app_id=$3 version=$4
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in dpkg-buildpackage dpkg-checkbuilddeps lintian git; do
  command -v "$tool" >/dev/null || skip "the package check needs $tool (scripts/setup.sh --test installs it)"
done

rm -rf "$work"
tree=$work/norvex-$version
mkdir -p "$tree"
# The files git knows or would add: the tree as a fresh clone would have it, with the
# work not yet committed, and without build folders. A tree without git (an unpacked
# release) is copied without its build folders.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$source_dir" && while IFS= read -r -d '' f; do
      if [[ -e $f || -L $f ]]; then printf '%s\0' "$f"; fi
    done) |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xf -
else
  tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude='./obj-*' \
    --exclude=./debian/.debhelper --exclude=./debian/norvex --exclude=./debian/tmp -cf - . |
    tar -C "$tree" -xf -
fi
cd "$tree"
dpkg-checkbuilddeps -P nocheck 2>"$work/builddeps" ||
  skip "build dependencies missing: $(cat "$work/builddeps")"
git init -q . && git add -A && git -c user.name=check -c user.email=check@localhost commit -qm tree

jobs=$(nproc)
if ! DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b -Pnocheck \
  >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: dpkg-buildpackage failed (log: $work/build.log)"
  exit 1
fi
status=0
left=$(git status --porcelain)
if [[ -n $left ]]; then
  echo "FAIL: the package build leaves files that git does not ignore:"
  echo "$left"
  status=1
fi
debian/rules clean >"$work/clean.log" 2>&1
left=$(git status --porcelain --ignored)
if [[ -n $left ]]; then
  echo "FAIL: debian/rules clean leaves files behind:"
  echo "$left"
  status=1
fi

deb=$work/norvex_${version}-1_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "FAIL: no package $deb; built: $(ls "$work")"; exit 1; }
# Errors and warnings fail; every accepted warning is an override with its reason.
if ! lintian --fail-on error,warning --display-info "$work"/norvex_*.changes >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  echo "FAIL: lintian"
  status=1
fi
cat "$work/lintian.log"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-noto-cjk ieee-data libqt6widgets6 libqt6core6; do
  if [[ ", $depends," != *", $needed"[\ ,]* ]]; then
    echo "FAIL: Depends lacks $needed: $depends"
    status=1
  fi
done
dpkg -c "$deb" >"$work/contents"
dpkg -x "$deb" "$work/root"
python3 "$source_dir/tests/package/check_installed_tree.py" "$work/root" --prefix /usr \
  --app-id "$app_id" --version "$version" --source "$source_dir" || status=1
exit $status
