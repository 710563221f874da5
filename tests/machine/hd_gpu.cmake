# The HD OpenGL renderer on Mesa's software rasteriser; the GL cases need a
# display (scripts/test runs CTest under xvfb-run) and skip without one.
set(_hd_gpu_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  # Mesa and X11 keep allocations past exit that the leak checker reports.
  list(APPEND _hd_gpu_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(hd_gpu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hd_gpu_test.cpp
  LIBS vask_machine vask_host vask_platform SDL2::SDL2
  LABELS machine
  ENV ${_hd_gpu_env})
set_tests_properties(hd_gpu_test PROPERTIES RESOURCE_LOCK x_display)
