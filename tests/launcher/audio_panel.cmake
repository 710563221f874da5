# The audio panel and the shader preset row on a headless Dear ImGui
# context.
vask_gtest(launcher_audio_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_panel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_panel_shaders_test.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
vask_launcher_fonts(launcher_audio_panel_test NO_INSTALL)


# The panels in the test cartridge's launcher and in the tests' launcher
# host under the test display (skipped without one); declared once the
# folder is read, when the host program exists.
function(vask_audio_panel_window_test)
  if(NOT (TARGET fui_host AND TARGET TestcartAOT))
    return()
  endif()
  set(_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_audio_panel_window_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audio_panel_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_env})
  add_dependencies(launcher_audio_panel_window_test fui_host TestcartAOT)
  target_compile_definitions(launcher_audio_panel_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
    VASK_AUDIO_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/audio_shots")
  set_tests_properties(launcher_audio_panel_window_test PROPERTIES RESOURCE_LOCK x_display)
endfunction()
cmake_language(DEFER CALL vask_audio_panel_window_test)
