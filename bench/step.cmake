vask_bench(step_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_bench.cpp
  LIBS vask_cpu vask_platform)
