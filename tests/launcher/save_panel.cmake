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
