# The mods view's features page over the tests' recording feature provider,
# in process (the install button's picker answered through a linker wrap).
vask_gtest(launcher_mods_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mods_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_features.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pick_file_recorder.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_mods_view_test NO_INSTALL)
target_link_options(launcher_mods_view_test PRIVATE
  "LINKER:--wrap=_Z12ui_pick_fileP13LauncherModelPKcSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS9_EES2_St8functionIFvS2_EE")

# fui_host --provider features and the synthetic game-2 program on the mods
# view under the test display (skipped without one).
if(TARGET fui_host)
  set(_mods_view_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _mods_view_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_mods_view_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mods_view_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_mods_view_window_env})
  add_dependencies(launcher_mods_view_window_test fui_host)
  target_compile_definitions(launcher_mods_view_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_MODS_VIEW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/mods_view_shots")
  set_tests_properties(launcher_mods_view_window_test PROPERTIES RESOURCE_LOCK x_display)
  if(TARGET kd2_synth_run)
    add_dependencies(launcher_mods_view_window_test kd2_synth_run)
    target_compile_definitions(launcher_mods_view_window_test PRIVATE VASK_KD2_SYNTH_RUN="$<TARGET_FILE:kd2_synth_run>")
  endif()
endif()
