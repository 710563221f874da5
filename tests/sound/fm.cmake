vask_gtest(fm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fm_tone_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fm_envelope_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fm_modulation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fm_state_test.cpp
  LIBS vask_fm
  LABELS sound)
