#!/usr/bin/env bash
# Times generating and compiling a dense synthetic image's step module in a
# configured build folder, and reads each compile's time from ninja's log.
# From those it works out what the same compiles take on N idle cores when
# started in the order ninja started them here (a list schedule): the figure
# to compare across machines whatever -j the measurement could use.
# usage: bench/gen_compile_time.sh <build folder> [256|2560] [jobs] [cores to estimate]
set -euo pipefail
build=${1:?usage: bench/gen_compile_time.sh <build folder> [256|2560] [jobs] [cores]}
kib=${2:-256}
jobs=${3:-$(nproc)}
cores=${4:-15}
module=dense$kib
ninja -C "$build" vask_gen vask_gen_bench_image >/dev/null
rm -rf "$build/bench/$module" "$build/bench/CMakeFiles/vask_bench_$module".dir \
  "$build/bench/CMakeFiles/vask_bench_${module}_slice"*.dir
logged=$(cat "$build/.ninja_log" 2>/dev/null | wc -l)
start=$(date +%s.%N)
ninja -C "$build" -j "$jobs" "vask_bench_$module" >/dev/null
end=$(date +%s.%N)
rows=$(grep -c '^    {0x' "$build/bench/$module/${module}_data.cpp")
printf '%s: %s rows generated and compiled in %.1f s with %s jobs\n' \
  "$module" "$rows" "$(echo "$end - $start" | bc)" "$jobs"
# .ninja_log lines of this run: start ms, end ms, mtime, output, hash.
awk -v module="$module" -v cores="$cores" -F'\t' '
  $4 ~ (module "/" module "_") { s[$4] = $1; t[$4] = ($2 - $1) / 1000.0 }
  END {
    n = 0
    for (o in t) if (o ~ /\.o$/) { n++; name[n] = o }
    for (i = 1; i <= n; i++)        # in the order ninja started them
      for (j = i + 1; j <= n; j++)
        if (s[name[j]] < s[name[i]]) { x = name[i]; name[i] = name[j]; name[j] = x }
    gen = 0
    for (o in t) if (o ~ /_data\.cpp$/) gen = t[o]  # the generator writes the sources
    data = 0; sum = 0; longest = 0; units = 0
    for (i = 1; i <= n; i++) {
      d = t[name[i]]
      if (name[i] ~ /_data\.cpp\.o$/) data = d
      else { units++; sum += d; if (d > longest) longest = d }
    }
    for (c = 1; c <= cores; c++) free_at[c] = 0
    span = 0
    for (i = 1; i <= n; i++) {
      best = 1
      for (c = 2; c <= cores; c++) if (free_at[c] < free_at[best]) best = c
      free_at[best] += t[name[i]]
      if (free_at[best] > span) span = free_at[best]
    }
    printf "  generator %.1f s; data unit %.1f s; %d step compiles, %.1f s each on average (longest %.1f s), %.0f s in all\n", \
      gen, data, units, units ? sum / units : 0, longest, sum
    printf "  the same compiles on %d idle cores: about %.0f s with the generator\n", cores, gen + span
  }' <(tail -n +"$((logged + 1))" "$build/.ninja_log")
