# The first-run setup wizard and its progress modal, headless over the model
# (pictures through SDL's software renderer, written beside the test).
vask_gtest(launcher_setup_wizard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_wizard_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_setup_wizard_test NO_INSTALL)
target_compile_definitions(launcher_setup_wizard_test PRIVATE
  VASK_SETUP_WIZARD_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/setup_wizard_frames")

# fui_host --setup and the mod resource import under the test display
# (declared once the host program exists; skipped without a display).
if(TARGET fui_host)
  set(_setup_wizard_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _setup_wizard_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_setup_wizard_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_wizard_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_setup_wizard_window_env})
  add_dependencies(launcher_setup_wizard_window_test fui_host)
  target_compile_definitions(launcher_setup_wizard_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_SETUP_WINDOW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/setup_wizard_window_shots")
  set_tests_properties(launcher_setup_wizard_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()
