#!/usr/bin/env bash
# Test-host lab: NetBIOS peers (Samba nmbd) in network namespaces on a private bridge.
#
#   lab.sh up     [--id N] [--hosts K] [--stopped S] [--silent Z] [--loss P] [--owner PID]
#                 [--timeout SEC] [--aliases A] [--master-browser] [--multihomed]
#                 [--delay MS[+JITTER]] [--uplink-ok]
#   lab.sh down   [--id N]
#   lab.sh status [--id N]
#   lab.sh check  [--id N]
#
# Lab N owns bridge nvx<N>br, namespaces nvx<N>h<i>, the folder /tmp/norvex-lab-<N>/ and the
# subnet 198.18.N.0/24 (N = 0..255); 198.19.0.0/16 is left to the blocks of scripts/block.sh.
# The bridge holds .1 in this namespace; hosts get .11, .12, ... in this order:
#   running  K hosts, each with its own nmbd, answering node status as HOST01, HOST02, ...
#   stopped  S namespaces with the address but no nmbd: they answer ICMP port unreachable
#            (not rate-limited: icmp_ratelimit is 0 there)
#   silent   Z addresses nobody has, with a permanent neighbour entry for a MAC that no port
#            owns: datagrams leave on the bridge and vanish, and no ARP failure is reported
# --aliases A gives every running host A more names (nmbd's "netbios aliases"): HOST01A1,
# HOST01A2, ... --master-browser makes HOST01 its subnet's local master browser (it then
# holds __MSBROWSE__ and LABGROUP<1D>); up waits until it has won the election.
# --multihomed gives HOST01 two more addresses on its interface, .111 and .112: nmbd serves
# .11 and .111 (a NAME QUERY for HOST01 answers with both) and binds no socket of its own
# to .112, whose requests reach its wildcard socket and are answered from .11.
# --loss P: once every host is up, each running host drops P % of the UDP/137 datagrams it
# receives and, independently, P % of those it sends (nftables, numgen random).
# --delay MS[+JITTER] puts a slow link between this namespace and the hosts: every datagram
# takes MS milliseconds each way, JITTER more or less (uniformly), in the order sent (this
# kernel has no netem). The hosts are then on a bridge of their own, nvx<N>hb, joined to
# nvx<N>br by two taps and vde2's hub vde_switch and wirefilter between them; neighbours
# are static on both sides, so that no ARP waits on the link, and the hosts are checked
# ready before the delay is set.
# The table of hosts is written to /tmp/norvex-lab-<N>/hosts, one line each, tab-separated:
#   address  netbios-name  workgroup  state(running|stopped|silent)  namespace  aliases
# (aliases comma-separated, "-" for none).
# "status" prints it with the live state (running, dead, stopped, silent). "check" fails
# unless the kernel routes every lab address through the lab's bridge; "up" checks this
# before it sends anything, and so should whatever sends to a lab it did not just bring up.
# The default id comes from NORVEX_LAB_ID, else from the caller's session, so that up and
# down typed in one shell agree. Several labs with distinct ids run side by side.
#
# Nothing is sent beyond the lab's own subnet: hosts have no route but their /24, the bridge
# has no other port, IPv6 is off on every lab interface, and each nmbd is kept local (no
# WINS, no announcements, no browse master, broadcast name resolution only). Labs belong
# inside scripts/offline.sh, a namespace with only a loopback whose links they hang off:
# "up" refuses a namespace with a way out of the machine (a default route) unless given
# --uplink-ok, for a machine of one's own where the route check alone keeps guarding.
#
# Exit codes: 0 done, 1 failure, 2 usage, 3 the id is in use by a lab that is up.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

die() {
  echo "lab.sh: $*" >&2
  exit 1
}
usage() {
  sed -n '4,9p' "$0" | sed 's/^# *//' >&2
  exit 2
}

command=${1:-}
[[ -n $command ]] || usage
shift
id=${NORVEX_LAB_ID:-}
hosts=2
stopped=0
silent=0
loss=0
owner=
timeout_s=
aliases=0
master=0
multihomed=0
uplink_ok=0
delay=
while [[ $# -gt 0 ]]; do
  case $1 in
    --id) id=${2:?}; shift 2 ;;
    --hosts) hosts=${2:?}; shift 2 ;;
    --stopped) stopped=${2:?}; shift 2 ;;
    --silent) silent=${2:?}; shift 2 ;;
    --loss) loss=${2:?}; shift 2 ;;
    --owner) owner=${2:?}; shift 2 ;;
    --timeout) timeout_s=${2:?}; shift 2 ;;
    --aliases) aliases=${2:?}; shift 2 ;;
    --master-browser) master=1; shift ;;
    --multihomed) multihomed=1; shift ;;
    --uplink-ok) uplink_ok=1; shift ;;
    --delay) delay=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
if [[ -z $id ]]; then
  id=$(($(ps -o sid= -p $$) % 256))
fi
for n in "$id" "$hosts" "$stopped" "$silent" "$aliases" "$loss" ${owner:+"$owner"} ${timeout_s:+"$timeout_s"}; do
  [[ $n =~ ^[0-9]+$ ]] || die "not a number: $n"
done
id=$((10#$id)) hosts=$((10#$hosts)) stopped=$((10#$stopped)) silent=$((10#$silent))
aliases=$((10#$aliases)) loss=$((10#$loss))
((aliases <= 9)) || die "at most 9 aliases a host"
((id < 256)) || die "lab id must be 0..255"
((loss <= 100)) || die "loss must be 0..100 (percent)"
total=$((hosts + stopped + silent))
((total <= 244)) || die "at most 244 hosts fit in one lab"
((multihomed == 0 || (hosts >= 1 && total <= 99))) || die "--multihomed needs HOST01 and at most 99 hosts (.111 and .112 are its)"
[[ -z $delay || $delay =~ ^[0-9]+(\+[0-9]+)?$ ]] || die "--delay takes MS or MS+JITTER (milliseconds)"
# Bring-up costs about 65 ms of CPU per nmbd; leave room for a loaded machine.
timeout_s=${timeout_s:-$((20 + hosts / 2))}

net=198.18.$id
bridge=nvx${id}br
# With --delay the hosts' own bridge, and the taps that join it to $bridge through vde2.
host_bridge=$bridge
[[ -n $delay ]] && host_bridge=nvx${id}hb
tap_near=nvx${id}ta
tap_far=nvx${id}tb
ns_prefix=nvx${id}h
dir=/tmp/norvex-lab-$id
lock=/tmp/norvex-lab-$id.lock
client_conf=$dir/client/smb.conf
vde=$dir/vde

host_addr() { echo "$net.$((10 + $1))"; }
# Fixed adapter addresses, for the static neighbours of a delayed lab.
bridge_mac() { printf '02:6e:77:%02x:%02x:01' $((id >> 8)) $((id & 255)); }
host_mac() { printf '02:6e:78:%02x:%02x:%02x' $((id >> 8)) $((id & 255)) "$1"; }
host_name() { printf 'HOST%02d' "$1"; }
host_aliases() { # index: the alias names, blank-separated
  local k out=()
  for ((k = 1; k <= aliases; k++)); do out+=("$(host_name "$1")A$k"); done
  echo "${out[*]}"
}

need_root() { [[ $(id -u) -eq 0 ]] || die "must run as root (it creates network namespaces)"; }

take_lock() {
  exec 9>"$lock"
  if [[ $1 == wait ]]; then
    flock -w 60 9 || die "lab $id is busy"
  elif ! flock -n 9; then
    echo "lab.sh: lab $id is busy" >&2
    exit 3
  fi
}

# Samba settings that keep a daemon or client inside the lab and inside its own folder.
write_local_settings() { # folder
  local d=$1 sub
  for sub in lock state cache pid private ncalrpc log sock; do mkdir -p "$d/$sub"; done
  cat <<EOF
  lock directory = $d/lock
  state directory = $d/state
  cache directory = $d/cache
  pid directory = $d/pid
  private dir = $d/private
  ncalrpc dir = $d/ncalrpc
  nmbd:socket dir = $d/sock
  log file = $d/log/log.%m
  max log size = 1000
  log level = 1
  bind interfaces only = yes
  name resolve order = bcast
  dns proxy = no
  wins support = no
  wins server =
  remote announce =
  remote browse sync =
  local master = no
  preferred master = no
  domain master = no
  os level = 0
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
EOF
}

# True when PID is a live process inside namespace NS.
pid_in_ns() { # pid ns
  local inode
  inode=$(stat -L -c %i "/run/netns/$2" 2>/dev/null) || return 1
  [[ -e /proc/$1 && $(stat -L -c %i "/proc/$1/ns/net" 2>/dev/null) == "$inode" ]]
}

# A zombie has ended: it only waits for whoever adopted it to reap it.
running() { # pid
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [[ ${stat##*) } != Z* ]]
}

lab_namespaces() { ip netns list | awk '{print $1}' | grep -E "^${ns_prefix}[0-9]+$" || true; }

# The PID in FILE when it is a live PROGRAM (vde_switch, wirefilter) that this lab started.
lab_daemon() { # file program
  local pid
  [[ -f $1 ]] || return 1
  pid=$(<"$1")
  [[ $pid =~ ^[0-9]+$ && $(cat "/proc/$pid/comm" 2>/dev/null) == "$2" ]] || return 1
  echo "$pid"
}

# Ends a daemon of the delayed link and waits for it to go (at most 2 s).
stop_daemon() { # file program
  local pid deadline=$((SECONDS + 2))
  pid=$(lab_daemon "$1" "$2") || return 0
  kill -TERM "$pid" 2>/dev/null || true
  while [[ -e /proc/$pid ]] && running "$pid" && ((SECONDS < deadline)); do sleep 0.02; done
  if [[ -e /proc/$pid ]] && running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -f "$1"
}

# Ends every process in the lab's namespaces (the recorded nmbd PIDs and anything a crashed
# run left there) and the delayed link's daemons, then removes namespaces, links and the
# folder. Safe to repeat.
teardown() {
  local ns pid pids=() deadline link
  stop_daemon "$vde/wirefilter.pid" wirefilter
  stop_daemon "$vde/switch.pid" vde_switch
  for ns in $(lab_namespaces); do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do pids+=("$pid"); done
  done
  if [[ -d $dir ]]; then
    for f in "$dir"/h*/nmbd.pid; do
      [[ -f $f ]] || continue
      ns=$(<"${f%/nmbd.pid}/namespace")
      pid=$(<"$f")
      if pid_in_ns "$pid" "$ns"; then pids+=("$pid"); fi
    done
  fi
  if ((${#pids[@]})); then
    kill -TERM "${pids[@]}" 2>/dev/null || true
    # nmbd takes about 1.7 s to go after SIGTERM; one that hangs gets SIGKILL.
    deadline=$((SECONDS + 5))
    while ((${#pids[@]})); do
      local alive=()
      for pid in "${pids[@]}"; do if running "$pid"; then alive+=("$pid"); fi; done
      pids=(${alive[@]+"${alive[@]}"})
      if ((${#pids[@]} == 0)); then break; fi
      if ((SECONDS >= deadline)); then
        kill -KILL "${pids[@]}" 2>/dev/null || true
        break
      fi
      sleep 0.05
    done
  fi
  for ns in $(lab_namespaces); do ip netns del "$ns" 2>/dev/null || true; done
  # A veth pair is made with its peer inside the namespace, so it went with it.
  ip link del "$bridge" 2>/dev/null || true
  for link in nvx${id}hb "$tap_near" "$tap_far"; do ip link del "$link" 2>/dev/null || true; done
  rm -rf "$dir"
}

write_host_conf() { # index folder
  local i=$1 d=$2
  {
    echo "[global]"
    echo "  netbios name = $(host_name "$i")"
    echo "  workgroup = LABGROUP"
    if ((multihomed && i == 1)); then
      echo "  interfaces = $(host_addr "$i")/24 $net.111/24"
    else
      echo "  interfaces = $(host_addr "$i")/24"
    fi
    echo "  server role = standalone server"
    write_local_settings "$d"
    # Its wildcard socket is what answers for .112; it stays inside the namespace.
    if ((multihomed && i == 1)); then echo "  bind interfaces only = no"; fi
    # Later lines win over the local settings above.
    if ((aliases)); then echo "  netbios aliases = $(host_aliases "$i")"; fi
    if ((master && i == 1)); then
      echo "  local master = yes"
      echo "  preferred master = yes"
      echo "  os level = 65"
    fi
  } >"$d/smb.conf"
}

make_namespace() { # index
  local i=$1 ns=$ns_prefix$1 veth=nvx${id}v$1
  ip netns add "$ns"
  # IPv6 off before any interface exists there, ICMP errors not rate-limited.
  ip netns exec "$ns" sh -c 'echo 1 >/proc/sys/net/ipv6/conf/all/disable_ipv6
    echo 1 >/proc/sys/net/ipv6/conf/default/disable_ipv6
    echo 0 >/proc/sys/net/ipv4/icmp_ratelimit'
  ip link add "$veth" type veth peer name eth0 netns "$ns"
  echo 1 >"/proc/sys/net/ipv6/conf/$veth/disable_ipv6"
  ip link set "$veth" master "$host_bridge" up
  if [[ -n $delay ]]; then
    ip -n "$ns" link set eth0 address "$(host_mac "$i")"
    ip -n "$ns" neigh replace "$net.1" lladdr "$(bridge_mac)" dev eth0 nud permanent
    ip neigh replace "$(host_addr "$i")" lladdr "$(host_mac "$i")" dev "$bridge" nud permanent
  fi
  ip -n "$ns" -batch - <<EOF
addr add $(host_addr "$i")/24 brd + dev eth0
link set eth0 up
link set lo up
EOF
  if ((multihomed && i == 1)); then
    ip -n "$ns" addr add "$net.111/24" dev eth0
    ip -n "$ns" addr add "$net.112/24" dev eth0
  fi
}

# The device the kernel sends ADDRESS out of, from this namespace.
route_device() { # address
  ip -o -4 route get "$1" 2>/dev/null | sed -n 's/.* dev \([^ ]*\).*/\1/p'
}

# Every lab address must leave by the lab's bridge: a lab that did not come up as meant
# (a stale route, the address taken elsewhere) must never let a request out of a real
# interface. Dies naming every address that would go elsewhere.
check_routes() { # addresses...
  local addr dev bad=()
  for addr in "$@"; do
    dev=$(route_device "$addr")
    [[ $dev == "$bridge" ]] || bad+=("$addr (${dev:-no route})")
  done
  ((${#bad[@]} == 0)) || die "not routed through $bridge: ${bad[*]}; nothing sent"
}

# One node status request from this namespace, bounded in time; true when HOST<i> answers
# with all its names (as master browser, once it holds __MSBROWSE__).
answers() { # index
  local table
  table=$(timeout 3 nmblookup -s "$client_conf" -A "$(host_addr "$1")" 2>/dev/null) || return 1
  grep -q "^[[:space:]]*$(host_name "$1")[[:space:]]*<00>" <<<"$table" || return 1
  if ((aliases)); then
    grep -q "^[[:space:]]*$(host_name "$1")A$aliases[[:space:]]*<00>" <<<"$table" || return 1
  fi
  if ((master && $1 == 1)); then grep -q "__MSBROWSE__" <<<"$table" || return 1; fi
}

# The slow link's pieces: the hosts' bridge, a tap on each side, vde2's hub on the near
# tap and a wirefilter from it to the far one, for now without delay.
make_link() {
  local link
  ip link set "$bridge" address "$(bridge_mac)"
  ip link add "$host_bridge" type bridge
  ip tuntap add dev "$tap_near" mode tap
  ip tuntap add dev "$tap_far" mode tap
  for link in "$host_bridge" "$tap_near" "$tap_far"; do
    echo 1 >"/proc/sys/net/ipv6/conf/$link/disable_ipv6"
  done
  ip link set "$tap_near" master "$bridge" up
  ip link set "$tap_far" master "$host_bridge" up
  ip link set "$host_bridge" up
  mkdir -p "$vde"
  vde_switch --daemon --hub --tap "$tap_near" --sock "$vde/switch" --pidfile "$vde/switch.pid" \
    </dev/null >/dev/null 2>>"$vde/log" 9>&- || die "vde_switch did not start: $(tail -n 3 "$vde/log")"
  start_wirefilter
}

# (Re)starts the wirefilter between the taps with the given options.
start_wirefilter() { # wirefilter options...
  local deadline=$((SECONDS + 5))
  stop_daemon "$vde/wirefilter.pid" wirefilter
  until [[ -S $vde/switch/ctl ]]; do
    ((SECONDS < deadline)) || die "vde_switch has no socket in $vde/switch"
    sleep 0.02
  done
  wirefilter -v "$vde/switch:tap://$tap_far" "$@" --daemon --pidfile "$vde/wirefilter.pid" \
    </dev/null >/dev/null 2>>"$vde/log" 9>&- || die "wirefilter did not start: $(tail -n 3 "$vde/log")"
  until lab_daemon "$vde/wirefilter.pid" wirefilter >/dev/null; do
    ((SECONDS < deadline)) || die "wirefilter did not start: $(tail -n 3 "$vde/log")"
    sleep 0.02
  done
}

cmd_up() {
  need_root
  ((uplink_ok)) || "$(dirname "$0")/offline.sh" --check ||
    die "refusing to bring a lab up here: run it inside scripts/offline.sh (or pass --uplink-ok)"
  command -v nmbd >/dev/null || die "nmbd not found (Debian package samba)"
  command -v nmblookup >/dev/null || die "nmblookup not found (Debian package samba-common-bin)"
  take_lock nowait
  if [[ ! -d $dir ]] && ! ip link show "$bridge" >/dev/null 2>&1 &&
    [[ -n $(ip -o -4 addr show to "$net.0/24")$(ip -4 route show exact "$net.0/24") ]]; then
    echo "lab.sh: $net.0/24 is taken on this machine; choose another id" >&2
    exit 3
  fi
  if [[ -d $dir ]] || ip link show "$bridge" >/dev/null 2>&1 || [[ -n $(lab_namespaces) ]]; then
    local prev_owner=
    [[ -f $dir/owner ]] && prev_owner=$(<"$dir/owner")
    if [[ -n $prev_owner && ! -e /proc/$prev_owner ]] || [[ ! -f $dir/hosts ]]; then
      teardown # left by a process that is gone, or by an up that never finished
    else
      echo "lab.sh: lab $id is up (lab.sh down --id $id)" >&2
      exit 3
    fi
  fi
  trap 'echo "lab.sh: up failed, taking lab $id down" >&2; teardown' EXIT
  trap 'exit 1' INT TERM
  local started=$SECONDS
  if [[ -n $delay ]]; then
    command -v vde_switch >/dev/null && command -v wirefilter >/dev/null ||
      die "vde_switch and wirefilter not found (Debian package vde2)"
  fi
  mkdir -p "$dir/client"
  if [[ -n $owner ]]; then echo "$owner" >"$dir/owner"; fi
  {
    echo "[global]"
    echo "  netbios name = NVXLAB$id"
    echo "  workgroup = LABGROUP"
    echo "  interfaces = $net.1/24"
    write_local_settings "$dir/client"
  } >"$client_conf"

  ip link add "$bridge" type bridge
  echo 1 >"/proc/sys/net/ipv6/conf/$bridge/disable_ipv6"
  ip addr add "$net.1/24" brd + dev "$bridge"
  ip link set "$bridge" up
  if [[ -n $delay ]]; then make_link; fi

  local i d table=()
  for ((i = 1; i <= total; i++)); do
    local state=running
    ((i > hosts)) && state=stopped
    ((i > hosts + stopped)) && state=silent
    local alias_list=-
    if [[ $state == running ]] && ((aliases)); then alias_list=$(host_aliases "$i" | tr ' ' ,); fi
    table+=("$(printf '%s\t%s\t%s\t%s\t%s\t%s' "$(host_addr "$i")" "$(host_name "$i")" LABGROUP \
      "$state" "$([[ $state == silent ]] && echo - || echo "$ns_prefix$i")" "$alias_list")")
    if [[ $state == silent ]]; then
      ip neigh replace "$(host_addr "$i")" lladdr "$(printf '02:6e:76:%02x:%02x:%02x' \
        $((id >> 8)) $((id & 255)) "$i")" dev "$bridge" nud permanent
      continue
    fi
    make_namespace "$i"
    [[ $state == running ]] || continue
    d=$dir/h$i
    mkdir -p "$d"
    echo "$ns_prefix$i" >"$d/namespace"
    write_host_conf "$i" "$d"
    # nmbd in the foreground becomes its own session leader; ip netns exec replaces itself
    # with it, so $! is the daemon's PID.
    ip netns exec "$ns_prefix$i" nmbd --foreground -s "$d/smb.conf" \
      </dev/null >>"$d/log/stdout" 2>&1 9>&- &
    echo $! >"$d/nmbd.pid"
  done

  local addresses=()
  for ((i = 1; i <= total; i++)); do addresses+=("$(host_addr "$i")"); done
  if ((multihomed)); then addresses+=("$net.111" "$net.112"); fi
  check_routes ${addresses[@]+"${addresses[@]}"}

  # Ready when every nmbd answers a node status request with its name.
  local pending=() deadline=$((SECONDS + timeout_s))
  for ((i = 1; i <= hosts; i++)); do pending+=("$i"); done
  while ((${#pending[@]})); do
    ((SECONDS < deadline)) || die "not ready after ${timeout_s}s: hosts ${pending[*]} (logs: $dir/h*/log)"
    local left=()
    for i in "${pending[@]}"; do
      d=$dir/h$i
      pid_in_ns "$(<"$d/nmbd.pid")" "$ns_prefix$i" ||
        die "nmbd of $(host_name "$i") ended: $(tail -n 3 "$d/log/log.nmbd" "$d/log/stdout" 2>/dev/null)"
      if compgen -G "$d/pid/*.pid" >/dev/null && answers "$i"; then continue; fi
      left+=("$i")
    done
    pending=(${left[@]+"${left[@]}"})
    if ((${#pending[@]})); then sleep 0.1; fi
  done
  if [[ -n $delay ]]; then start_wirefilter -d "$delay"; fi
  if ((loss > 0)); then
    command -v nft >/dev/null || die "nft not found (Debian package nftables)"
    for ((i = 1; i <= hosts; i++)); do
      ip netns exec "$ns_prefix$i" nft -f - <<EOF
table inet nvxloss {
  chain in { type filter hook input priority 0; udp dport 137 numgen random mod 100 < $loss drop; }
  chain out { type filter hook output priority 0; udp sport 137 numgen random mod 100 < $loss drop; }
}
EOF
    done
  fi
  printf '%s\n' "${table[@]}" >"$dir/hosts.tmp"
  mv "$dir/hosts.tmp" "$dir/hosts"
  trap - EXIT INT TERM
  echo "lab $id up in $((SECONDS - started))s: $net.0/24 on $bridge, hosts in $dir/hosts" >&2
  cat "$dir/hosts"
}

cmd_down() {
  need_root
  take_lock wait
  teardown
  echo "lab $id down" >&2
}

cmd_status() {
  if [[ ! -f $dir/hosts ]]; then
    echo "lab $id: not up" >&2
    exit 1
  fi
  local addr name group state ns i alias_list
  while IFS=$'\t' read -r addr name group state ns alias_list; do
    if [[ $state == running ]]; then
      i=${ns#"$ns_prefix"}
      pid_in_ns "$(<"$dir/h$i/nmbd.pid")" "$ns" || state=dead
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$addr" "$name" "$group" "$state" "$ns" "${alias_list:--}"
  done <"$dir/hosts"
}

cmd_check() {
  [[ -f $dir/hosts ]] || die "lab $id: not up"
  local addresses
  mapfile -t addresses < <(cut -f1 "$dir/hosts")
  check_routes ${addresses[@]+"${addresses[@]}"}
  echo "lab $id: every address routes through $bridge" >&2
}

case $command in
  up) cmd_up ;;
  down) cmd_down ;;
  status) cmd_status ;;
  check) cmd_check ;;
  *) usage ;;
esac
