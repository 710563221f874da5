vask_bench(vdp_ports_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vdp_ports_bench.cpp
  LIBS vask_machine)
