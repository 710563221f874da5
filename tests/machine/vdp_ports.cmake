vask_gtest(vdp_ports_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vdp_ports_test.cpp
  LIBS vask_machine
  LABELS machine)
