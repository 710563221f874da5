#!/bin/sh
# build_tree_unchanged.sh TREE COMMAND [ARGS...]: runs the command (through
# with_user_dir.sh, as CTest runs every test) and fails when it left anything
# new in the build folder TREE (CTest's own Testing/ folder aside). Exits with
# the command's code otherwise.
tree=$1
shift
here=$(dirname "$0")
list() { (cd "$tree" && find . -path ./Testing -prune -o -print | LC_ALL=C sort); }
before=$(mktemp "${TMPDIR:-/tmp}/vask-tree.XXXXXX") || exit 1
after=$(mktemp "${TMPDIR:-/tmp}/vask-tree.XXXXXX") || exit 1
list > "$before"
sh "$here/with_user_dir.sh" "$@"
code=$?
list > "$after"
new=$(LC_ALL=C comm -13 "$before" "$after")
rm -f "$before" "$after"
if [ -n "$new" ]; then
  echo "new in the build tree after $1:"
  echo "$new"
  exit 1
fi
exit $code
