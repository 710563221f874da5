# The built-in video mods provider, and the launcher bridge with the
# runtime-setting hooks and menu controls over a scripted launcher and a
# recording menu (both in the test, in place of the launcher library's).
vask_gtest(video_mods_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_mods_test.cpp
  LIBS vask_host vask_platform
  LABELS host)
vask_gtest(launcher_bridge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launcher_bridge_test.cpp
  LABELS host
  ENV "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
  TEMP_USER_DIR)
vask_link_runtime(launcher_bridge_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state
                  vask_platform SDL2::SDL2)
