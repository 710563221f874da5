# The save panel: the memory-card cells' layout and block map, the battery
# save row with Import, Clear and the password editor, and the memory-card
# manager's button over the tests' card service, drawn through SDL's
# software renderer and driven by Dear ImGui's mouse input.
vask_gtest(launcher_save_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_panel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_save_panel_test NO_INSTALL)
target_compile_definitions(launcher_save_panel_test PRIVATE
  VASK_SAVE_PANEL_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/save_panel_frames")

# The panel in the tests' launcher host under the test display (declared once
# the host program exists; skipped without a display).
if(TARGET fui_host)
  set(_save_panel_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _save_panel_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_save_panel_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_panel_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_save_panel_window_env})
  add_dependencies(launcher_save_panel_window_test fui_host)
  target_compile_definitions(launcher_save_panel_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_SAVE_PANEL_WINDOW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/save_panel_window_shots")
  set_tests_properties(launcher_save_panel_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()
