# The launcher screens' look: style, fonts and asset paths on a headless
# Dear ImGui context, the emoji sprites with a counting renderer, and the
# shared widgets' pictures read back from SDL's software renderer. The
# launcher's fonts are placed beside each program as beside the games.
vask_gtest(launcher_screens_look_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_look_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_screens_look_test NO_INSTALL)

vask_gtest(launcher_screens_sprites_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_sprites_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_screens_sprites_test NO_INSTALL)

vask_gtest(launcher_screens_pixels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_pixels_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_screens_pixels_test NO_INSTALL)
target_compile_definitions(launcher_screens_pixels_test PRIVATE
  VASK_SCREENS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screens_frames")
