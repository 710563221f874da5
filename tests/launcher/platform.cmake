# The launcher's window layer. Without a display: the sizing passes and
# metrics, a visit to a host's renderer on SDL's dummy video driver, pictures
# and SDL textures (a frame written beside the test), and the gamepad slots on
# SDL's virtual joysticks.
find_package(ZLIB REQUIRED)
set(_platform_frames ${CMAKE_CURRENT_BINARY_DIR}/platform_frames)
vask_gtest(launcher_platform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp
  LIBS vask_launcher ZLIB::ZLIB
  LABELS launcher)
target_compile_definitions(launcher_platform_test PRIVATE VASK_PLATFORM_FRAMES_DIR="${_platform_frames}")

# The own OpenGL window on Mesa's software rasteriser under the test display
# (skipped without one), with boot timing on so its marks can be read.
set(_window_env LIBGL_ALWAYS_SOFTWARE=1 REZ_BOOT_TIMING=1)
if(VASK_SANITIZE)
  # Mesa and X11 keep allocations past exit that the leak checker reports.
  list(APPEND _window_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS vask_launcher ZLIB::ZLIB PkgConfig::EPOXY
  LABELS launcher
  ENV ${_window_env})
target_compile_definitions(launcher_window_test PRIVATE VASK_PLATFORM_FRAMES_DIR="${_platform_frames}")
set_tests_properties(launcher_window_test PROPERTIES RESOURCE_LOCK x_display)
