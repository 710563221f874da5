# The progress runtime's per-instruction hook on unwatched program counters,
# against an empty hook of the same signature.
vask_bench(progress_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_bench.cpp)
vask_link_runtime(progress_bench vask_features vask_launcher vask_game_common vask_host vask_platform SDL2::SDL2)
