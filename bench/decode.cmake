vask_bench(decode_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp
  LIBS vask_cpu vask_machine)
