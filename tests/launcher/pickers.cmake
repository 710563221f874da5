# The pickers and the picker self-test over stand-in dialog programs.
vask_gtest(launcher_pickers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pickers_test.cpp
  LIBS vask_launcher
  LABELS launcher)

# The script player without a display: parsing, stepping with and without a
# model, synthetic controller events, and the renderer path's capture on
# SDL's dummy driver.
find_package(ZLIB REQUIRED)
set(_capture_frames ${CMAKE_CURRENT_BINARY_DIR}/capture_frames)
file(MAKE_DIRECTORY ${_capture_frames})
vask_gtest(launcher_script_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_test.cpp
  LIBS vask_launcher ZLIB::ZLIB
  LABELS launcher)

# The OpenGL capture of the own window under the test display.
set(_capture_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _capture_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_capture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_test.cpp
  LIBS vask_launcher ZLIB::ZLIB PkgConfig::EPOXY
  LABELS launcher
  ENV ${_capture_env})
set_tests_properties(launcher_capture_test PROPERTIES RESOURCE_LOCK x_display)
foreach(_t launcher_script_test launcher_capture_test)
  target_compile_definitions(${_t} PRIVATE VASK_PLATFORM_FRAMES_DIR="${_capture_frames}")
endforeach()
