vask_gtest(render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_sprites_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_diff_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_reference.cpp
  LIBS vask_machine
  LABELS machine)

# A person's view of the renderer: a saved VDP state image to a PNG.
add_executable(vdp_png ${CMAKE_CURRENT_LIST_DIR}/vdp_png.cpp)
target_include_directories(vdp_png PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vdp_png PRIVATE vask_machine)
add_test(NAME vdp_png_synthetic_state
  COMMAND vdp_png --synthetic ${CMAKE_CURRENT_BINARY_DIR}/vdp_png_scene.vdp)
add_test(NAME vdp_png_synthetic_png
  COMMAND vdp_png ${CMAKE_CURRENT_BINARY_DIR}/vdp_png_scene.vdp ${CMAKE_CURRENT_BINARY_DIR}/vdp_png_scene.png)
set_tests_properties(vdp_png_synthetic_state PROPERTIES LABELS machine FIXTURES_SETUP vdp_png_scene)
set_tests_properties(vdp_png_synthetic_png PROPERTIES LABELS machine FIXTURES_REQUIRED vdp_png_scene)

# The recorder calls, against a recording fake of the HD recorder.
vask_gtest(render_hd_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_hd_test.cpp
  LIBS vask_machine
  LABELS machine)
