# Z80 interpreter throughput (instructions per second).
vask_bench(z80_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/z80_bench.cpp
          ${PROJECT_SOURCE_DIR}/runtime/machine/z80.cpp
          ${PROJECT_SOURCE_DIR}/runtime/machine/z80_tables.cpp)
