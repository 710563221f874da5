# The Extras screen, the saved-progress prompts and their state machine, and
# the game guide, on pixel-probed frames with guide pictures written by the
# test (zlib).
vask_gtest(features_extras_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_ui_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/progress_prompt_test.cpp
  LABELS features)
vask_link_runtime(features_extras_test vask_features vask_game_common vask_host vask_platform SDL2::SDL2 z)

# Every Extras page of both games as a PNG (extras_pages/ beside the tool).
add_executable(extras_pages_dump ${CMAKE_CURRENT_LIST_DIR}/extras_pages_dump.cpp)
target_include_directories(extras_pages_dump PRIVATE ${PROJECT_SOURCE_DIR})
vask_link_runtime(extras_pages_dump vask_features vask_game_common vask_host vask_platform SDL2::SDL2)
add_test(NAME extras_pages_dump COMMAND extras_pages_dump ${CMAKE_CURRENT_BINARY_DIR}/extras_pages)
set_tests_properties(extras_pages_dump PROPERTIES LABELS features)
