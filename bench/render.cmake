vask_bench(render_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/machine/render_reference.cpp
  LIBS vask_machine)
