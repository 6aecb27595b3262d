#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Norvex need,
# only those that are missing, through sudo when not root. A second call is a no-op.
#
# samba brings nmbd, which must never run as a system service here: it would
# broadcast NetBIOS on the real network. Service start-up is blocked while apt
# runs (policy-rc.d exiting 101), and afterwards any nmbd that systemd may still
# have started outside our lab namespaces is reported as an error.
set -euo pipefail

# fonts-noto-cjk: a Japanese font whose Latin letters are proportional, so that the names in
# the list read as clearly as in the default font (the windows and their tests use it).
# libxcb1-dev: the windows tell an X11 window manager their fixed sizes themselves.
build_packages=(qt6-base-dev qt6-base-dev-tools libqt6svg6 libxcb1-dev cmake g++ ninja-build
  libgtest-dev librsvg2-bin fonts-noto-cjk ieee-data qt6-translations-l10n)
test_packages=(xvfb xauth samba samba-common-bin nbtscan iproute2 clang libclang-rt-14-dev
  bsdextrautils python3 procps nftables tshark vde2
  build-essential debhelper dpkg-dev lintian git binutils desktop-file-utils appstream man-db
  bash-completion autopkgtest
  jwm openbox xdotool xclip x11-utils dbus at-spi2-core python3-pyatspi locales)

want=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${test_packages[@]}")
fi

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)

# The X session tests run the window under a Japanese locale too.
generate_japanese_locale() {
  [[ "${1:-}" == "--test" ]] || return 0
  locale -a 2>/dev/null | grep -qx 'ja_JP.utf8' && return 0
  echo "norvex setup: generating the ja_JP.UTF-8 locale" >&2
  "${sudo_cmd[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen ||
    echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
}

if [[ ${#missing[@]} -eq 0 ]]; then
  generate_japanese_locale "${1:-}"
  exit 0
fi

policy=/usr/sbin/policy-rc.d
created_policy=0
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  created_policy=1
fi
cleanup() { if [[ $created_policy -eq 1 ]]; then "${sudo_cmd[@]}" rm -f "$policy"; fi; }
trap cleanup EXIT

echo "norvex setup: installing ${missing[*]}" >&2
# tshark is a test peer that reads capture files; it needs no capture permission, so its
# question whether non-root users may capture is answered no before apt asks it.
echo 'wireshark-common wireshark-common/install-setuid boolean false' |
  "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# A system nmbd, should one have slipped through, is stopped and disabled.
if command -v systemctl >/dev/null 2>&1 && [[ -d /run/systemd/system ]]; then
  "${sudo_cmd[@]}" systemctl disable --now nmbd smbd samba-ad-dc 2>/dev/null || true
fi
for pid in $(pgrep -x nmbd || true); do
  if [[ "$(readlink "/proc/$pid/ns/net")" == "$(readlink /proc/self/ns/net)" ]]; then
    echo "norvex setup: an nmbd (pid $pid) runs in the host's network namespace; stop it" >&2
    exit 1
  fi
done

generate_japanese_locale "${1:-}"
