vask_bench(fiber_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fiber_bench.cpp
  LIBS vask_cpu vask_platform)
