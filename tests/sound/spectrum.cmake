vask_gtest(spectrum_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spectrum_test.cpp
  LABELS sound)
