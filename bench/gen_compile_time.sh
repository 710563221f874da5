#!/usr/bin/env bash
# Times the generation and compilation of the dense 256 KiB synthetic image's
# step module (32 step files and the data file) in a configured build folder.
# usage: bench/gen_compile_time.sh <build folder>
set -euo pipefail
build=${1:?usage: bench/gen_compile_time.sh <build folder>}
ninja -C "$build" vask_gen vask_gen_bench_image >/dev/null
rm -rf "$build/bench/dense256" "$build/bench/CMakeFiles/vask_bench_dense256.dir"
start=$(date +%s.%N)
ninja -C "$build" vask_bench_dense256 >/dev/null
end=$(date +%s.%N)
rows=$(grep -c '^    {0x' "$build/bench/dense256/dense256_data.cpp")
printf 'dense 256 KiB image: %s rows generated and compiled in %.1f s (%s jobs)\n' \
  "$rows" "$(echo "$end - $start" | bc)" "$(nproc)"
