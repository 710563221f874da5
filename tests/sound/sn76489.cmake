vask_gtest(sn76489_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sn76489_test.cpp
  LIBS vask_sound
  LABELS sound)
