# The run loop in process on SDL's dummy video driver. A counting texture
# layer and a present counter are wrapped around the real ones at link time
# (the test defines the wrappers).
find_package(ZLIB REQUIRED)
set(_backend_wraps
  _Z21launcher_texture_loadP15LauncherTexturePKc
  _Z30launcher_texture_load_colorkeyP15LauncherTexturePKci
  _Z21launcher_texture_freeP15LauncherTexture
  _Z25launcher_platform_presentP16LauncherPlatform)
vask_gtest(launcher_backend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backend_test.cpp
  LIBS vask_launcher_screens ZLIB::ZLIB
  LABELS launcher
  ENV REZ_BOOT_TIMING=1)
foreach(_w ${_backend_wraps})
  target_link_options(launcher_backend_test PRIVATE "LINKER:--wrap=${_w}")
endforeach()
target_compile_definitions(launcher_backend_test PRIVATE
  VASK_PLATFORM_FRAMES_DIR="${CMAKE_CURRENT_BINARY_DIR}/backend_frames")
vask_launcher_fonts(launcher_backend_test NO_INSTALL)

# fui_host: the tests' launcher host over the launcher entry.
add_executable(fui_host ${CMAKE_CURRENT_LIST_DIR}/fui_host.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_features.cpp)
target_include_directories(fui_host PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fui_host PRIVATE vask_launcher_screens vask_fake_netplay PkgConfig::EPOXY)
target_link_options(fui_host PRIVATE "LINKER:--wrap=_Z25launcher_platform_presentP16LauncherPlatform"
  "LINKER:--wrap=_ZN15card_manager_ui4drawEP13LauncherModel")
vask_launcher_fonts(fui_host NO_INSTALL)

# The run loop under the test display: the own OpenGL window on Mesa's
# software rasteriser and a host's SDL renderer attached (skipped without a
# display).
set(_backend_window_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _backend_window_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_backend_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backend_window_test.cpp
  LIBS vask_launcher_screens ZLIB::ZLIB
  LABELS launcher
  ENV ${_backend_window_env})
foreach(_w ${_backend_wraps})
  target_link_options(launcher_backend_window_test PRIVATE "LINKER:--wrap=${_w}")
endforeach()
target_compile_definitions(launcher_backend_window_test PRIVATE
  VASK_PLATFORM_FRAMES_DIR="${CMAKE_CURRENT_BINARY_DIR}/backend_frames")
vask_launcher_fonts(launcher_backend_window_test NO_INSTALL)
set_tests_properties(launcher_backend_window_test PROPERTIES RESOURCE_LOCK x_display)

# fui_host over the entry: its options, and under the test display both back
# ends ending a smoke run after three presents and a scripted shot.
set(_backend_host_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _backend_host_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_backend_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backend_host_test.cpp
  LIBS vask_launcher ZLIB::ZLIB
  LABELS launcher
  ENV ${_backend_host_env})
add_dependencies(launcher_backend_host_test fui_host)
target_compile_definitions(launcher_backend_host_test PRIVATE
  VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
  VASK_PLATFORM_FRAMES_DIR="${CMAKE_CURRENT_BINARY_DIR}/backend_frames")
set_tests_properties(launcher_backend_host_test PROPERTIES RESOURCE_LOCK x_display)
