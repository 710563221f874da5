vask_gtest(ym2612_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ym2612_test.cpp
  LIBS vask_sound
  LABELS sound)
