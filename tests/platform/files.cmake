vask_gtest(platform_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  LIBS vask_platform
  LABELS platform)
