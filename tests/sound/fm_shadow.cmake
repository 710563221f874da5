# The enhanced FM path: the shadow verifier alone, and the path over our FM
# core and the YM2612 glue.
vask_gtest(fm_shadow_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_shadow_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fm_shadow_test.cpp
  LIBS vask_sound vask_state
  LABELS sound)
