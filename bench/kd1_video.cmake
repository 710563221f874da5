# The game-1 wide producer: its per-row readers (scene rows, plane B and the
# menu background continued into the widened columns; terrain rows) and the
# video table's widened-world rows (with the game-1 program's libraries over
# the synthetic modules: tests/kd1/CMakeLists.txt).
vask_bench(kd1_video_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd1_video_bench.cpp)
vask_link_runtime(kd1_video_bench ${VASK_KD1_SYNTH_LIBS})
