# The controller configuration view over a real model against a recording
# fake of the binding store and of the pad's rest test (linker --wrap),
# headless and through SDL's software renderer.
set(_controller_view_wraps
  _Z22launcher_binds_refreshP13LauncherModel
  _Z29launcher_binds_refresh_cameraP13LauncherModel
  _Z27launcher_binds_reset_playerP13LauncherModeli
  _Z36launcher_model_reset_player_bindingsP13LauncherModeli
  _Z30launcher_binds_set_button_slotP13LauncherModeliiii
  _Z34launcher_binds_rename_snes_gamepadP13LauncherModeliPKc
  _Z33launcher_binds_rename_n64_gamepadP13LauncherModeliPKc
  _Z33launcher_binds_rename_psx_gamepadP13LauncherModeliPKc
  _Z30launcher_input_gamepad_at_resti)
vask_gtest(launcher_controller_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_view_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
foreach(_w ${_controller_view_wraps})
  target_link_options(launcher_controller_view_test PRIVATE "LINKER:--wrap=${_w}")
endforeach()
target_compile_definitions(launcher_controller_view_test PRIVATE
  VASK_CONTROLLER_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/controller_view_frames")
vask_launcher_fonts(launcher_controller_view_test NO_INSTALL)
