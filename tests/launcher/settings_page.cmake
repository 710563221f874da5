# The settings page and the video panel on a headless Dear ImGui context:
# the column rule, the boxes and the video rows against the model.
vask_gtest(launcher_settings_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_page_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_settings_page_test NO_INSTALL)
