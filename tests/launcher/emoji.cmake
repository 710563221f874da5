# Colour emoji: the scanner, the flag sheet and the FreeType renderer over the
# colour font placed beside the program as beside the launcher; the text
# forms over a counting renderer of the test's own.
vask_gtest(launcher_emoji_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/emoji_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_emoji_test NO_INSTALL)

vask_gtest(launcher_emoji_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/emoji_text_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)

vask_gtest(launcher_emoji_pixels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/emoji_pixels_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_emoji_pixels_test NO_INSTALL)
target_compile_definitions(launcher_emoji_pixels_test PRIVATE
  VASK_SCREENS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screens_frames")

# A smoke run of the tests' launcher host (tests/launcher/backend.cmake).
set(_emoji_smoke_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _emoji_smoke_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_emoji_smoke_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/emoji_smoke_test.cpp
  LABELS launcher
  ENV ${_emoji_smoke_env})
add_dependencies(launcher_emoji_smoke_test fui_host)
target_compile_definitions(launcher_emoji_smoke_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>")
set_tests_properties(launcher_emoji_smoke_test PROPERTIES RESOURCE_LOCK x_display)
