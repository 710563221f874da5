vask_gtest(step_cpu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_cpu_test.cpp
  LIBS vask_cpu vask_platform
  LABELS cpu)

vask_gtest(step_cache_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_cache_test.cpp
  LIBS vask_cpu vask_platform
  LABELS cpu)
