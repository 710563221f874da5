vask_gtest(platform_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
  LIBS vask_platform
  LABELS platform)
target_compile_definitions(platform_process_test PRIVATE
  VASK_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")

vask_gtest(platform_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp
  LIBS vask_platform
  LABELS platform)
