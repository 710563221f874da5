#!/bin/sh
# Frames per CPU second of normal play, a revision against the working tree.
#
#   bench/compare_speed.sh REV [RUNS]       build REV and the working tree in
#                                           Release and compare them
#   bench/compare_speed.sh --short BUILD    the working tree's runs once, 100
#                                           frames each, in an existing build
#
# Three runs, each uncapped on one core with sound (no window, dummy audio,
# a temporary user folder): cart_run --frames 3000 (the end-to-end cartridge),
# the synthetic game-2 program's battle for 3,000 frames (kd2_synth_run
# --benchmark 3000 --script-right 2 --script-start 4) and e2e_bench's
# BM_CartFrame. The full form builds REV in a temporary git worktree and the
# working tree in $VASK_SPEED_BUILD (default build-speed; both with ccache
# when it is installed, at most $VASK_SPEED_JOBS jobs, default 6), then runs the two
# sides alternately RUNS times (default 5) and prints, for each run kind, the
# median frames per CPU second of both sides and their ratio (tree / REV),
# then whether the hashes the two sides print agree. Frames per CPU second
# are frames over the process's user and system time (e2e_bench: its items
# per CPU second). Exit codes: 0 done, 1 a build or a run failed, 2 bad usage.
set -eu

usage() {
  echo "usage: bench/compare_speed.sh REV [RUNS] | --short BUILD" >&2
  exit 2
}

[ $# -ge 1 ] || usage
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TARGETS="cart_run kd2_synth_run e2e_bench"
# Scratch folder inside the repository (ignored as build*), so that REV's
# checkout and build keep the same paths relative to each other on every run
# and ccache finds its earlier compiles.
if [ "$1" = "--short" ]; then
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/compare_speed.XXXXXX")
else
  WORK=$(mktemp -d "$ROOT/build-speed-rev.XXXXXX")
fi
REV_TREE=""
cleanup() {
  if [ -n "$REV_TREE" ] && [ -d "$REV_TREE" ]; then git -C "$ROOT" worktree remove --force "$REV_TREE" >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Runs "$@" and prints its CPU seconds; its output stays in $WORK/out.
cpu_seconds() {
  OUT="$WORK/out" perl -e '
    my $pid = fork(); die "fork" unless defined $pid;
    if ($pid == 0) { open(STDOUT, ">", $ENV{OUT}); open(STDERR, ">&STDOUT"); exec(@ARGV) or exit 127; }
    waitpid($pid, 0); my $rc = $? >> 8;
    my ($u, $s, $cu, $cs) = times(); printf("%.4f\n", $cu + $cs); exit $rc;' "$@"
}

# One run of kind $1 with the programs of build $2 and $3 frames; prints
# frames per CPU second and appends the run's hash lines to $WORK/hash.$4.
run_one() {
  kind=$1 build=$2 frames=$3 side=$4
  user=$WORK/user.$side
  rm -rf "$user" && mkdir -p "$user"
  export GENESIS_USER_DIR="$user" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy GENESIS_RUN_DONE=1
  case $kind in
    cart)
      cpu=$(cpu_seconds "$build/tests/cart/cart_run" --frames "$frames") || { cat "$WORK/out" >&2; return 1; }
      grep -E '^\[cart_run\] (frame [0-9]+ hash|cosim)' "$WORK/out" >>"$WORK/hash.$side.$kind" || true
      echo "$frames $cpu" | awk '{ printf "%.1f\n", $1 / $2 }' ;;
    kd2)
      cpu=$(cpu_seconds "$build/tests/kd2/kd2_synth_run" --no-launcher --benchmark "$frames" --script-right 2 \
        --script-start 4 "$build/tests/kd2/image/kd2_synth.bin") || { cat "$WORK/out" >&2; return 1; }
      { grep -E '^RUN_DONE' "$WORK/out" || true
        grep -oE '"(state|audio_state)_fnv1a64":"[0-9A-F]+"' "$WORK/out" || true; } >>"$WORK/hash.$side.$kind"
      echo "$frames $cpu" | awk '{ printf "%.1f\n", $1 / $2 }' ;;
    e2e)
      if [ "$frames" -le 100 ]; then min=0; else min=2; fi
      "$build/bench/e2e_bench" --benchmark_filter=BM_CartFrame --benchmark_min_time="$min" \
        --benchmark_format=json >"$WORK/out" 2>/dev/null || { cat "$WORK/out" >&2; return 1; }
      sed -n 's/.*"items_per_second": *\([0-9.e+]*\).*/\1/p' "$WORK/out" | awk '{ printf "%.1f\n", $1 }' ;;
  esac
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ "$1" = "--short" ]; then
  [ $# -eq 2 ] || usage
  BUILD=$(cd "$2" && pwd)
  for kind in cart kd2 e2e; do
    fps=$(run_one $kind "$BUILD" 100 tree) || exit 1
    [ -n "$fps" ] || { echo "compare_speed: no figure from the $kind run" >&2; exit 1; }
    echo "$kind: $fps frames per CPU second (100 frames)"
  done
  exit 0
fi

[ $# -le 2 ] || usage
REV=$1
RUNS=${2:-5}
case $RUNS in '' | *[!0-9]*) usage ;; esac
[ "$RUNS" -ge 1 ] || usage
git -C "$ROOT" rev-parse --verify --quiet "$REV^{commit}" >/dev/null || { echo "compare_speed: unknown revision $REV" >&2; exit 2; }

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}" CCACHE_NOHASHDIR=1
LAUNCHER=""
command -v ccache >/dev/null 2>&1 && LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
JOBS=${VASK_SPEED_JOBS:-6}
configure_build() {
  # shellcheck disable=SC2086
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release $LAUNCHER >"$WORK/cmake.log" 2>&1 &&
    cmake --build "$2" -j "$JOBS" --target $TARGETS >>"$WORK/cmake.log" 2>&1 || { tail -n 40 "$WORK/cmake.log" >&2; return 1; }
}

REV_TREE=$WORK/src
git -C "$ROOT" worktree add --detach "$REV_TREE" "$REV" >/dev/null 2>&1 || { echo "compare_speed: cannot check out $REV" >&2; exit 1; }
TREE_BUILD=${VASK_SPEED_BUILD:-$ROOT/build-speed}
echo "building $REV and the working tree (Release) ..."
configure_build "$REV_TREE" "$WORK/build" || exit 1
configure_build "$ROOT" "$TREE_BUILD" || exit 1

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $RUNS runs a side, alternating"
i=0
while [ "$i" -lt "$RUNS" ]; do
  for kind in cart kd2 e2e; do
    run_one $kind "$WORK/build" 3000 rev >>"$WORK/fps.rev.$kind" || exit 1
    run_one $kind "$TREE_BUILD" 3000 tree >>"$WORK/fps.tree.$kind" || exit 1
  done
  i=$((i + 1))
done

printf '%-34s %12s %12s %7s\n' "frames per CPU second (median)" "$REV" "tree" "ratio"
for kind in cart kd2 e2e; do
  case $kind in
    cart) label="cart_run --frames 3000" ;;
    kd2) label="game-2 battle, 3000 frames" ;;
    e2e) label="e2e_bench BM_CartFrame" ;;
  esac
  a=$(median <"$WORK/fps.rev.$kind")
  b=$(median <"$WORK/fps.tree.$kind")
  echo "$label $a $b" | awk '{ n = NF; printf "%-34s %12s %12s %7.2f\n", substr($0, 1, length($0) - length($(n-1)) - length($n) - 2), $(n-1), $n, $n / $(n-1) }'
done
for kind in cart kd2; do
  if cmp -s "$WORK/hash.rev.$kind" "$WORK/hash.tree.$kind"; then
    echo "$kind hashes: the same on both sides"
  else
    echo "$kind hashes differ:"
    diff "$WORK/hash.rev.$kind" "$WORK/hash.tree.$kind" | grep '^[<>]' | sort -u | head -n 8
  fi
done
