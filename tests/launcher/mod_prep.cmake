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
