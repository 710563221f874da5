# Frame input, game controllers and controller profiles, on SDL virtual
# joysticks, against a descriptor and an input script of the tests' own. The
# mapping database fixture sits where the profiles look for it: assets/ under
# the test program's folder. No X display: with one, SDL's D-Bus connection
# autolaunches through it and keeps memory past exit that the leak checker
# reports.
vask_gtest(host_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test_spec.cpp
          ${CMAKE_CURRENT_LIST_DIR}/input_frame_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gamepad_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/controller_profiles_test.cpp
  LABELS host
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY=)
vask_link_runtime(host_input_test vask_host vask_platform SDL2::SDL2)
target_link_options(host_input_test PRIVATE -Wl,--wrap=fsync)
configure_file(${CMAKE_CURRENT_LIST_DIR}/fixtures/gamecontrollerdb.txt
               ${CMAKE_CURRENT_BINARY_DIR}/assets/gamecontrollerdb.txt COPYONLY)
