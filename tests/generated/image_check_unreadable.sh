#!/bin/sh
# Runs the configure-time image check on a file that exists but may not be read.
# Root reads everything, so as root the check runs as the unprivileged user
# 65534 (skipped, code 77, when setpriv is missing).
# usage: image_check_unreadable.sh <cmake> <check_image.cmake>
set -e
dir=$(mktemp -d)
trap 'chmod 600 "$dir/image.bin" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$2" "$dir/check.cmake"
: > "$dir/image.bin"
chmod 755 "$dir"
chmod 644 "$dir/check.cmake"
chmod 000 "$dir/image.bin"
set -- "$1" -DVAR=VASK_KD1_ROM -DVALUE="$dir/image.bin" -DSIZE=1048576 -DCARTRIDGE=TRUE -P "$dir/check.cmake"
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || exit 77
  set -- setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
fi
"$@" 2>&1 || true
