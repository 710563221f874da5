vask_gtest(platform_socket_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_test.cpp
  LIBS vask_platform
  LABELS platform)
