# Presentation: row sinks, the widescreen decision, logical sizes and the
# present path in a window (SDL's software renderer; under Xvfb also its
# OpenGL renderer over Mesa's software rasteriser, whose unloaded driver
# leaves allocations the leak checker cannot attribute).
set(_present_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _present_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(present_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_test.cpp
  LABELS host
  ENV "${_present_env}")
vask_link_runtime(present_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state vask_platform
                  SDL2::SDL2)
set_tests_properties(present_test PROPERTIES RESOURCE_LOCK x_display)
