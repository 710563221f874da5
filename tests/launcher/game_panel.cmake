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
