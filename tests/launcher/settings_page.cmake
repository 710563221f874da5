# The settings page and the video panel on a headless Dear ImGui context:
# the column rule, the boxes and the video rows against the model.
vask_gtest(launcher_settings_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_page_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_settings_page_test NO_INSTALL)

# The settings view in the tests' launcher host and in the test cartridge's
# launcher under the test display (skipped without one), shot and probed by
# pixel.
if(TARGET fui_host AND TARGET TestcartAOT)
  set(_settings_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _settings_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_settings_page_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_page_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_settings_window_env})
  add_dependencies(launcher_settings_page_window_test fui_host TestcartAOT)
  target_compile_definitions(launcher_settings_page_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
    VASK_SETTINGS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/settings_shots")
  set_tests_properties(launcher_settings_page_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()
