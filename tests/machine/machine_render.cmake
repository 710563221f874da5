# The frame loop with the real renderer (guest faked).
vask_gtest(machine_render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_render_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_guest.cpp
  LIBS vask_machine vask_sound
  LABELS machine)
