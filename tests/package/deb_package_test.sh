#!/usr/bin/env bash
# Builds the source package and both binary packages from a copy of the source tree as a
# fresh clone has it, as `dpkg-buildpackage -us -uc` does (without running the test suite
# a second time), lints all three, checks what each package holds and needs, unpacks
# both into a scratch root and checks the installed tree. Also checks that what the
# package build leaves in the tree is ignored by git and removed by `debian/rules clean`.
#   deb_package_test.sh SOURCE-DIR WORK-DIR APP-ID VERSION HOMEPAGE CONTACT
set -euo pipefail
source_dir=$1 work=$2 app_id=$3 version=$4 homepage=$5 contact=$6
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in dpkg-buildpackage dpkg-checkbuilddeps lintian git apt-cache; do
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
    --exclude=./debian/.debhelper --exclude=./debian/norvex --exclude=./debian/norvex-cli \
    --exclude=./debian/tmp -cf - . |
    tar -C "$tree" -xf -
fi
cd "$tree"
dpkg-checkbuilddeps -P nocheck 2>"$work/builddeps" ||
  skip "build dependencies missing: $(cat "$work/builddeps")"
git init -q . && git add -A && git -c user.name=check -c user.email=check@localhost commit -qm tree

jobs=$(nproc)
if ! DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -Pnocheck \
  >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: dpkg-buildpackage failed (log: $work/build.log)"
  exit 1
fi
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
left=$(git status --porcelain)
[[ -z $left ]] || fail "the package build leaves files that git does not ignore:"$'\n'"$left"
debian/rules clean >"$work/clean.log" 2>&1
left=$(git status --porcelain --ignored)
[[ -z $left ]] || fail "debian/rules clean leaves files behind:"$'\n'"$left"

arch=$(dpkg --print-architecture)
window_deb=$work/norvex_${version}_$arch.deb
cli_deb=$work/norvex-cli_${version}_$arch.deb
for built in "$work/norvex_$version.dsc" "$window_deb" "$cli_deb"; do
  [[ -f $built ]] || { echo "FAIL: no $built; built: $(ls "$work")"; exit 1; }
done
# The source package and both binary packages: every tag fails, also the pedantic ones;
# an accepted one is an override with its reason.
if ! lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
  "$work/norvex_${version}_$arch.changes" >"$work/lintian.log" 2>&1; then
  fail "lintian"
fi
cat "$work/lintian.log"

field() { dpkg-deb -f "$1" "$2"; }
has() { [[ ", $1," == *", $2"[\ ,]* ]]; }
# The window: the toolkit's widgets (from the libraries it links) and a Japanese font.
depends=$(field "$window_deb" Depends)
for needed in libqt6widgets6 libqt6core6 fonts-noto-cjk; do
  has "$depends" "$needed" || fail "norvex's Depends lacks $needed: $depends"
done
[[ $depends == fonts-* || $depends == *", fonts-"* ]] || fail "norvex depends on no font: $depends"
# The scanner: Qt Core alone, the IEEE registry only recommended.
depends=$(field "$cli_deb" Depends)
has "$depends" libqt6core6 || fail "norvex-cli's Depends lacks libqt6core6: $depends"
has "$(field "$cli_deb" Recommends)" ieee-data || fail "norvex-cli does not recommend ieee-data"
[[ $depends != *ieee-data* ]] || fail "norvex-cli depends on ieee-data: $depends"

# What installing each package brings onto a minimal system (the essential packages and
# what they need): every package its Depends need, recursively. The scanner must bring
# no graphical toolkit and no font.
closure() { # DEPENDS-FIELD: the packages, one a line
  local names
  IFS=', ' read -ra names <<<"$(sed 's/ ([^)]*)//g; s/ *|[^,]*//g' <<<"$1")"
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${names[@]}" | grep -v '^[ <]' | sort -u
}
if apt-cache show libqt6core6 >/dev/null 2>&1; then
  closure "$(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {printf "%s, ", $1}')" \
    >"$work/base.packages"
  for deb in "$window_deb" "$cli_deb"; do
    name=$(field "$deb" Package)
    closure "$(field "$deb" Depends)" | comm -23 - "$work/base.packages" >"$work/$name.brings"
    added=0
    while read -r package; do
      added=$((added + $(apt-cache show --no-all-versions "$package" | sed -n 's/^Installed-Size: //p')))
    done <"$work/$name.brings"
    echo "installing $name alone: its own $(field "$deb" Installed-Size) KiB and" \
      "$(wc -l <"$work/$name.brings") packages more than the essential ones, $added KiB" \
      "($(stat -c %s "$deb") bytes to download for the package itself)"
  done
  bad=$(grep -E '^(libqt6gui|libqt6widgets|fonts-)' "$work/norvex-cli.brings" || true)
  [[ -z $bad ]] || fail "installing norvex-cli pulls "$bad
else
  echo "NOTE: apt knows no package lists (apt-get update): the dependencies were not followed"
fi
# Each package holds its own files.
dpkg-deb -c "$cli_deb" | awk '{print $6}' | grep -v '/$' | sort >"$work/cli.contents"
cat >"$work/cli.wanted" <<WANTED
./usr/bin/norvex-cli
./usr/share/bash-completion/completions/norvex-cli
./usr/share/doc/norvex-cli/README.md.gz
./usr/share/doc/norvex-cli/changelog.gz
./usr/share/doc/norvex-cli/copyright
./usr/share/man/man1/norvex-cli.1.gz
WANTED
diff -u "$work/cli.wanted" "$work/cli.contents" >"$work/cli.diff" ||
  fail "norvex-cli holds other files than its own:"$'\n'"$(cat "$work/cli.diff")"
dpkg-deb -c "$window_deb" | awk '{print $6}' >"$work/window.contents"
! grep -q 'norvex-cli' "$work/window.contents" || fail "norvex holds files of norvex-cli"
grep -qx './usr/share/doc/norvex/changelog.gz' "$work/window.contents" ||
  fail "norvex has no changelog"

# The program's home and contact, which the build writes into the metainfo and the man
# page, are the ones the packaging names.
[[ $(field "$window_deb" Homepage) == "$homepage" ]] ||
  fail "debian/control's Homepage $(field "$window_deb" Homepage) is not the program's $homepage"
for named in "debian/control:Maintainer: $contact" "debian/copyright:Upstream-Contact: $contact"; do
  grep -qxF "${named#*:}" "${named%%:*}" || fail "${named%%:*} lacks '${named#*:}'"
done

dpkg -x "$window_deb" "$work/root"
dpkg -x "$cli_deb" "$work/root"
python3 "$source_dir/tests/package/check_installed_tree.py" "$work/root" --prefix /usr \
  --app-id "$app_id" --version "$version" --source "$source_dir" || status=1
exit $status
