# The mods view's features page over the tests' recording feature provider,
# in process (the install button's picker answered through a linker wrap).
vask_gtest(launcher_mods_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mods_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_features.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_mods_view_test NO_INSTALL)
target_link_options(launcher_mods_view_test PRIVATE
  "LINKER:--wrap=_Z12ui_pick_fileP13LauncherModelPKcSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS9_EES2_St8functionIFvS2_EE")
