# The launcher's window frame: its layout rules and PLAY's reasons as
# tables, and draw_ui over SDL's software renderer driven by mouse input,
# with its pictures beside the test.
vask_gtest(launcher_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_frame_test NO_INSTALL)
target_compile_definitions(launcher_frame_test PRIVATE VASK_FRAME_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/frame_shots")
