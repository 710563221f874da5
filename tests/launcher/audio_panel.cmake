# The audio panel and the shader preset row on a headless Dear ImGui
# context.
vask_gtest(launcher_audio_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_panel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_panel_shaders_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_audio_panel_test NO_INSTALL)
