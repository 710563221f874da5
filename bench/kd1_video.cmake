# The game-1 wide producer's per-row readers: scene rows (plane B and the
# menu background continued into the widened columns) and terrain rows.
vask_bench(kd1_video_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd1_video_bench.cpp
  LIBS vask_kd1_video vask_machine)
