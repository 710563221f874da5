# Machine frame overhead and memory-map reads.
vask_bench(machine_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_bench.cpp
  LIBS vask_machine vask_sound vask_state)
