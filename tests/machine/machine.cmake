# Frame loop and machine sections against a scripted guest and a counting renderer.
vask_gtest(machine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_guest.cpp
  LIBS vask_machine vask_sound
  LABELS machine)
