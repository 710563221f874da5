#!/bin/sh
# with_user_dir.sh COMMAND [ARGS...]: runs the command with a per-user folder
# of its own (GENESIS_USER_DIR, a new temporary folder), removed afterwards, so
# the files a program keeps there (the evidence files) never land in the build
# tree. Exits with the command's code.
dir=$(mktemp -d "${TMPDIR:-/tmp}/vask-user.XXXXXX") || exit 1
GENESIS_USER_DIR=$dir "$@"
code=$?
rm -rf "$dir"
exit $code
