#!/bin/sh
# build_tree_unchanged.sh [--suite] TREE COMMAND [ARGS...]: runs the command
# and fails when it left anything new in the build folder TREE (CTest's own
# Testing/ folder aside). Exits with the command's code otherwise.
#
# Without --suite the command is one program, run through with_user_dir.sh as
# CTest runs every test, and every new entry counts. With --suite the command
# is a whole CTest run (which gives each test its own user folder): new files
# count; the pictures that tests write on purpose to be looked at (*.png,
# *.bmp, and the VDP state image vdp_png draws one from, *.vdp), the folders
# that hold them, and CMake's own install_manifest.txt (the stub test
# installs the tree) do not.
suite=0
if [ "$1" = "--suite" ]; then
  suite=1
  shift
fi
tree=$1
shift
here=$(dirname "$0")
list() {
  if [ $suite = 1 ]; then
    (cd "$tree" && find . -path ./Testing -prune -o ! -type d ! -name '*.png' ! -name '*.bmp' ! -name '*.vdp' \
      ! -path ./install_manifest.txt -print | LC_ALL=C sort)
  else
    (cd "$tree" && find . -path ./Testing -prune -o -print | LC_ALL=C sort)
  fi
}
before=$(mktemp "${TMPDIR:-/tmp}/vask-tree.XXXXXX") || exit 1
after=$(mktemp "${TMPDIR:-/tmp}/vask-tree.XXXXXX") || exit 1
list > "$before"
if [ $suite = 1 ]; then
  "$@"
else
  sh "$here/with_user_dir.sh" "$@"
fi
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
