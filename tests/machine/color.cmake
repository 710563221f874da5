vask_gtest(color_lut_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/color_lut_test.cpp
  LIBS vask_machine
  LABELS machine)
