# The input and hotkeys panels on a headless Dear ImGui context.
vask_gtest(launcher_input_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_panel_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_input_panel_test NO_INSTALL)
