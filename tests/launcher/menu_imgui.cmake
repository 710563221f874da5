# The menu's Dear ImGui renderer: headless geometry and input, the picture of
# the fixture program under the virtual display, and the rule that only the
# compatibility header names what changed after Dear ImGui 1.86.
vask_gtest(launcher_menu_imgui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_imgui_test.cpp
  LIBS vask_launcher
  LABELS launcher)

# runtime_ui_imgui_shot OUT.png WIDTHxHEIGHT [touch]: a fixed menu drawn
# through SDL's renderer, its last frame written as PNG (not installed).
add_executable(runtime_ui_imgui_shot ${CMAKE_CURRENT_LIST_DIR}/runtime_ui_imgui_shot.cpp)
target_link_libraries(runtime_ui_imgui_shot PRIVATE vask_launcher vask_imgui SDL2::SDL2)

vask_gtest(launcher_menu_imgui_shot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_imgui_shot_test.cpp
  LIBS vask_launcher
  LABELS launcher)
target_compile_definitions(launcher_menu_imgui_shot_test PRIVATE
  VASK_IMGUI_SHOT="$<TARGET_FILE:runtime_ui_imgui_shot>"
  VASK_IMGUI_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/menu_imgui_frames")
add_dependencies(launcher_menu_imgui_shot_test runtime_ui_imgui_shot)
# Its shown window takes the display's keyboard focus (there is no window
# manager), so it waits for the tests that type into windows.
set_tests_properties(launcher_menu_imgui_shot_test PROPERTIES RESOURCE_LOCK x_display)

add_test(NAME launcher_imgui_names_test
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/tests/support/imgui_names.cmake)
set_tests_properties(launcher_imgui_names_test PROPERTIES LABELS launcher)

# Nothing under launcher/ includes a runtime/ header or links a runner library
# (a CMake script over every launcher source and build file).
add_test(NAME launcher_includes_test
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/tests/support/launcher_includes.cmake)
set_tests_properties(launcher_includes_test PROPERTIES LABELS launcher)
