vask_bench(checksums_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/checksums_bench.cpp LIBS vask_launcher)
