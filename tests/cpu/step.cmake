vask_gtest(step_cpu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_cpu_test.cpp
  LIBS vask_cpu vask_platform
  LABELS cpu)
