vask_bench(frame_filters_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_filters_bench.cpp LIBS vask_launcher)
