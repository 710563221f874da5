# Z80 interpreter and sound-CPU map.
find_package(ZLIB REQUIRED)

# The interpreter alone (its sources, without the rest of the machine module).
add_library(vask_z80_core STATIC
  ${PROJECT_SOURCE_DIR}/runtime/machine/z80.cpp
  ${PROJECT_SOURCE_DIR}/runtime/machine/z80_tables.cpp)
target_include_directories(vask_z80_core PUBLIC ${PROJECT_SOURCE_DIR})

vask_gtest(z80_vectors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/z80_vectors_test.cpp
  LIBS vask_z80_core ZLIB::ZLIB
  LABELS machine z80_suite)

vask_gtest(z80_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/z80_test.cpp
  LIBS vask_z80_core
  LABELS machine)

# The sound-CPU map alone, its neighbours faked in the test.
vask_gtest(z80_bus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/z80_bus_test.cpp ${PROJECT_SOURCE_DIR}/runtime/machine/z80_bus.cpp
  LABELS machine)

# The Z80 run by the frame loop, against the scripted guest.
vask_gtest(z80_machine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/z80_machine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_guest.cpp
  LIBS vask_machine vask_sound
  LABELS machine)
