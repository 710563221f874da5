#!/bin/sh
# configure_refusal.sh NAME CMAKE ARGS...: runs CMAKE ARGS with its build
# folder under the test's own user folder (GENESIS_USER_DIR), else a new
# temporary folder, removed afterwards. Exits with cmake's code.
name=$1
shift
base=${GENESIS_USER_DIR:-}
made=
if [ -z "$base" ]; then
  base=$(mktemp -d "${TMPDIR:-/tmp}/vask-configure.XXXXXX") || exit 1
  made=$base
fi
"$@" -B "$base/configure/$name"
code=$?
[ -n "$made" ] && rm -rf "$made"
exit $code
