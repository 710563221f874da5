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
# Without its vectors the program says where it looked and counts as not
# run; in CI it fails.
foreach(_mode skipped ci)
  if(_mode STREQUAL "ci")
    set(_ci true)
    set(_code 1)
    set(_tail "a CI run needs them")
  else()
    set(_ci "")
    set(_code 77)
    set(_tail "skipped")
  endif()
  add_test(NAME z80_vectors_missing_${_mode}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:z80_vectors_test> -DCI_VALUE=${_ci} -DCODE=${_code}
            "-DTEXT=z80_vectors_test: no vectors in /nonexistent-vectors/z80; ${_tail}"
            -P ${PROJECT_SOURCE_DIR}/tests/support/vectors_missing.cmake)
  set_tests_properties(z80_vectors_missing_${_mode} PROPERTIES LABELS machine)
endforeach()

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
