vask_gtest(platform_message_box_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
  LIBS vask_platform_message_box
  LABELS platform)
