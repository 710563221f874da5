# The mod option widgets over the tests' recording feature provider, in
# process (the text option's picker answered through a linker wrap).
vask_gtest(launcher_mod_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_options_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_features.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pick_file_recorder.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_mod_options_test NO_INSTALL)
target_link_options(launcher_mod_options_test PRIVATE
  "LINKER:--wrap=_Z12ui_pick_fileP13LauncherModelPKcSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS9_EES2_St8functionIFvS2_EE")

# fui_host --provider features --all-options on the mods view under the test
# display (skipped without one).
if(TARGET fui_host)
  set(_mod_options_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _mod_options_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_mod_options_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_options_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_mod_options_window_env})
  add_dependencies(launcher_mod_options_window_test fui_host)
  target_compile_definitions(launcher_mod_options_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_MOD_OPTIONS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/mod_options_shots")
  set_tests_properties(launcher_mod_options_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()
