#!/usr/bin/env bash
# Fails where a test's name would not be the same on the next build, which breaks
# `ctest -R` and `ctest --rerun-failed`: a name holding a parameter row's printed value
# ("GetParam() = ...", "40-byte object <...>" with addresses of this build), or a
# parameter suite whose rows are numbered 0, 1, 2... because it has no name generator.
# Usage: test_names_test.sh CTEST BUILD_DIR
set -euo pipefail
ctest=$1
build_dir=$2

names=$("$ctest" --test-dir "$build_dir" -N | sed -nE 's/^ *Test +#[0-9]+: //p')
if [[ -z $names ]]; then
  echo "ctest -N in $build_dir lists no tests" >&2
  exit 1
fi

status=0
printed=$(grep -E 'GetParam\(\) =|-byte object' <<<"$names" || true)
if [[ -n $printed ]]; then
  echo "test names holding a row's printed value:" >&2
  echo "$printed" >&2
  status=1
fi

# Suites whose rows are exactly 0..n-1: every row numbered, none named.
numbered=$(awk '
  match($0, /\/[^/]+$/) {
    suite = substr($0, 1, RSTART - 1); row = substr($0, RSTART + 1)
    rows[suite]++
    if (row ~ /^[0-9]+$/) { numbered[suite]++; if (row + 0 > top[suite]) top[suite] = row + 0 }
  }
  END {
    for (suite in rows) {
      if (numbered[suite] == rows[suite] && top[suite] == rows[suite] - 1) print suite
    }
  }' <<<"$names")
if [[ -n $numbered ]]; then
  echo "parameter suites without a name generator (rows named by number):" >&2
  echo "$numbered" >&2
  status=1
fi

count=$(wc -l <<<"$names")
if [[ $status -eq 0 ]]; then
  echo "$count test names, each named by its row"
fi
exit $status
