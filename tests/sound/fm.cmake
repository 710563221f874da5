vask_gtest(fm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fm_tone_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fm_envelope_test.cpp
  LIBS vask_fm
  LABELS sound)
