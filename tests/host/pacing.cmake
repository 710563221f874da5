# Frame pacing on a fake counter and a counting stand-in of the platform
# timer, the interpolated presents into a recording sink, and the host frame
# utilities with a descriptor and game layout of the test's own.
vask_gtest(host_pacing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/frame_utils_test.cpp
  LABELS host
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
vask_link_runtime(host_pacing_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state vask_platform
                  SDL2::SDL2)
