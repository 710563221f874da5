# The in-game menu's model over fake catalogues, and the standard catalogue.
vask_gtest(launcher_menu_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_model_test.cpp
  LIBS vask_launcher
  LABELS launcher)
vask_gtest(launcher_menu_catalogue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_catalogue_test.cpp
  LIBS vask_launcher
  LABELS launcher)

# Themes, the software renderer (PNG frames written beside the test) and the
# menu controls.
vask_gtest(launcher_menu_theme_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_theme_test.cpp
  LIBS vask_launcher
  LABELS launcher)
vask_gtest(launcher_menu_render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_render_test.cpp
  LIBS vask_launcher
  LABELS launcher)
target_compile_definitions(launcher_menu_render_test PRIVATE
  VASK_MENU_FRAMES_DIR="${CMAKE_CURRENT_BINARY_DIR}/menu_frames")
vask_gtest(launcher_menu_controls_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_controls_test.cpp
  LIBS vask_launcher
  LABELS launcher)
