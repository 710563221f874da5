# Presentation: row sinks, the widescreen decision, logical sizes and the
# present path in a window (SDL's software renderer; under Xvfb also its
# OpenGL renderer over Mesa's software rasteriser).
vask_gtest(present_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_test.cpp
  LABELS host
  ENV LIBGL_ALWAYS_SOFTWARE=1)
vask_link_runtime(present_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state vask_platform
                  SDL2::SDL2)
