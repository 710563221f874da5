# Hold-to-load, the overlay drawing kit, the host timing dump and the
# on-screen notice (its panel also on a dummy-driver renderer); then the runner's overlays on SDL: the hold's event filter, the
# panel on a renderer and the save-state modal against a scripted save-slot
# module (keys through xdotool on the X display CTest runs under; those cases
# are skipped without one) and virtual pads. The X11 and D-Bus libraries keep
# allocations past exit that the leak checker reports.
vask_gtest(host_overlay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_draw_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/load_hold_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host_timing_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/runner_notice_test.cpp
  LABELS host
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
vask_link_runtime(host_overlay_test vask_host vask_sound vask_platform SDL2::SDL2)
set(_overlay_env SDL_AUDIODRIVER=dummy)
if(VASK_SANITIZE)
  list(APPEND _overlay_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(runner_overlay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runner_overlay_test.cpp
  LIBS vask_x_keys
  LABELS host
  ENV "${_overlay_env}")
vask_link_runtime(runner_overlay_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state
                  vask_platform SDL2::SDL2)
# Its modal cases type into its focused window through XTEST.
set_tests_properties(runner_overlay_test PROPERTIES RESOURCE_LOCK x_display)
