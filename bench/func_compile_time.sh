#!/usr/bin/env bash
# Times generating the whole-function form of the dense 2.5 MiB synthetic image
# of routines (32 function units and the three tables) and compiling it, in a
# configured build folder, with a given number of jobs. With a unit count, only
# that many function units are compiled and the whole is extrapolated from them
# (the units hold about equal instruction counts).
# usage: bench/func_compile_time.sh <build folder> [jobs (4)] [units (32)]
set -euo pipefail
build=${1:?usage: bench/func_compile_time.sh <build folder> [jobs] [units]}
jobs=${2:-4}
units=${3:-32}
ninja -C "$build" vask_gen bench/code2560.bin >/dev/null
out="$build/bench/func2560"
rm -rf "$out" "$build/bench/CMakeFiles/vask_bench_func2560.dir"
mkdir -p "$out"
start=$(date +%s.%N)
ninja -C "$build" bench/func2560/func2560_dispatch.cpp >/dev/null
generated=$(date +%s.%N)
targets=()
for ((i = 0; i < units; i++)); do
  targets+=("bench/CMakeFiles/vask_bench_func2560.dir/func2560/func2560_part$(printf %02d "$i").cpp.o")
done
if ((units == 32)); then
  for t in dispatch layout cycles; do targets+=("bench/CMakeFiles/vask_bench_func2560.dir/func2560/func2560_$t.cpp.o"); done
fi
ninja -C "$build" -j "$jobs" "${targets[@]}" >/dev/null
end=$(date +%s.%N)
gen=$(echo "$generated - $start" | bc)
comp=$(echo "$end - $generated" | bc)
printf 'dense 2.5 MiB image: generated in %.1f s; %d of 32 units compiled in %.1f s with %d jobs' \
  "$gen" "$units" "$comp" "$jobs"
if ((units < 32)); then
  printf ' (all 32: about %.0f s)' "$(echo "$comp * 32 / $units" | bc -l)"
fi
printf '\n'
