# FM chip: one frame of six voices, in microseconds (the "fm" row of the sound benchmarks).
vask_bench(sound_bench_fm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bench_fm.cpp
  LIBS vask_fm)
