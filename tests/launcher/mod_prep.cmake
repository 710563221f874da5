# Launch-time mod preparation. The commit job alone with its real worker
# thread (also run under ThreadSanitizer); PLAY, the completion step, the
# background preparation and the modal in process over the fake providers,
# the modal drawn through SDL's software renderer and written as PNG.
vask_gtest(launcher_mod_prep_job_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_prep_job_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher tsan)
add_dependencies(tsan_tests launcher_mod_prep_job_test)

vask_gtest(launcher_mod_prep_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_prep_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_mod_prep_test NO_INSTALL)
target_compile_definitions(launcher_mod_prep_test PRIVATE
  VASK_MOD_PREP_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/mod_prep_frames")

# The preparation in fui_host's window under the test display, with a fake
# provider, a UI script and SIGTERM as the window's close (skipped without a
# display).
find_package(ZLIB REQUIRED)
set(_mod_prep_host_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _mod_prep_host_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_mod_prep_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_prep_host_test.cpp
  LIBS vask_launcher SDL2::SDL2 ZLIB::ZLIB
  LABELS launcher
  ENV ${_mod_prep_host_env})
add_dependencies(launcher_mod_prep_host_test fui_host)
target_compile_definitions(launcher_mod_prep_host_test PRIVATE
  VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
  VASK_PLATFORM_FRAMES_DIR="${CMAKE_CURRENT_BINARY_DIR}/mod_prep_frames")
set_tests_properties(launcher_mod_prep_host_test PROPERTIES RESOURCE_LOCK x_display)
