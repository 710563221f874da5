vask_gtest(render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_sprites_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_diff_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_reference.cpp
  LIBS vask_machine
  LABELS machine)
