# Sourced by the block tests: root or skip, failures counted, a work folder and a block of
# the test's own, both gone at exit. Set block_sh before sourcing.

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root (it creates a network namespace)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
id=
cleanup() {
  [[ -n $id ]] && "$block_sh" down --id "$id" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# Brings up the first free block id from FIRST on (another test may hold one) and sets id
# and net; in CIDR, {} stands for the id.
block_up() { # first cidr block.sh-options...
  local first=$1 cidr=$2 try rc attempt
  shift 2
  for ((attempt = 0; attempt < 32; attempt++)); do
    try=$(((first + attempt) % 256))
    net=${cidr//\{\}/$try}
    rc=0
    "$block_sh" up --id "$try" --block "$net" "$@" --owner $$ 2>"$work/up.err" || rc=$?
    if ((rc == 0)); then
      id=$try
      return
    fi
    ((rc == 3)) || { cat "$work/up.err" >&2; exit 1; }
  done
  echo "no free block id near $first" >&2
  exit 1
}

# The exit status: 1 with the count of failures said, else 0 with `$1` said.
finish() { # message
  if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "$1"
}
