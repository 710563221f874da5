# The launcher entry over a scripted run loop (tests/launcher/entry_backend.h,
# linked in place of the screens'): end codes, the host's abort, the picker
# self-test and the hand-off on SDL's dummy driver with a host renderer; the
# own window and "launcher-window.ini" under the test display.
vask_gtest(launcher_entry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_test.cpp
  LIBS vask_launcher
  LABELS launcher
  ENV "SDL_VIDEODRIVER=dummy;REZ_BOOT_TIMING=1")
set(_entry_window_env LIBGL_ALWAYS_SOFTWARE=1 REZ_FORCE_USABLE_BOUNDS=4000x3000)
if(VASK_SANITIZE)
  list(APPEND _entry_window_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_entry_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_window_test.cpp
  LIBS vask_launcher
  LABELS launcher
  ENV ${_entry_window_env})
set_tests_properties(launcher_entry_window_test PROPERTIES RESOURCE_LOCK x_display)

# The test cartridge's program reaching the entry under the test display.
set(_entry_game_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _entry_game_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_entry_game_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_game_test.cpp
  LIBS vask_launcher
  LABELS launcher
  ENV ${_entry_game_env})
add_dependencies(launcher_entry_game_test TestcartAOT)
target_compile_definitions(launcher_entry_game_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_TEST_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/entry_work")
set_tests_properties(launcher_entry_game_test PROPERTIES RESOURCE_LOCK x_display)
