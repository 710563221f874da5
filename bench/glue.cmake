# Guest accessors into RAM and the chunk hand-off.
vask_bench(glue_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/glue_bench.cpp
  TEMP_USER_DIR)
vask_link_runtime(glue_bench vask_cpu vask_machine vask_sound vask_host vask_state vask_platform)
