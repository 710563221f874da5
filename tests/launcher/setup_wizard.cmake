# The first-run setup wizard and its progress modal, headless over the model
# (pictures through SDL's software renderer, written beside the test).
vask_gtest(launcher_setup_wizard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_wizard_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_setup_wizard_test NO_INSTALL)
target_compile_definitions(launcher_setup_wizard_test PRIVATE
  VASK_SETUP_WIZARD_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/setup_wizard_frames")
