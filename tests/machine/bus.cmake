vask_gtest(bus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_guest.cpp
  LIBS vask_machine vask_sound
  LABELS machine)
