# The game panel: the cover scanner over temporary folders, the picture
# height rule, the pick requests, and the panel's pictures drawn through
# SDL's software renderer and driven by Dear ImGui's mouse input.
vask_gtest(launcher_game_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_panel_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_game_panel_test NO_INSTALL)
target_compile_definitions(launcher_game_panel_test PRIVATE
  VASK_GAME_PANEL_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/game_panel_frames")

# fui_host --boxart under the test display (skipped without a display, and
# while the dashboard draws no game panel).
set(_game_panel_host_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _game_panel_host_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_game_panel_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_panel_host_test.cpp
  LIBS vask_launcher
  LABELS launcher
  ENV ${_game_panel_host_env})
add_dependencies(launcher_game_panel_host_test fui_host)
target_compile_definitions(launcher_game_panel_host_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>")
set_tests_properties(launcher_game_panel_host_test PROPERTIES RESOURCE_LOCK x_display)
