# The hub: the command line against a table and golden texts
# (hub_options_test), discovery and the refresh step over temporary trees
# with a known-dump table made from the tests' own images
# (hub_discovery_test), and VaskorinLauncher and the table writer as
# processes (hub_program_test).

# The tests' images: patterned text of each game's image size, written here,
# and the table the real build makes from its configured images made from
# them (plus an English-variant CRC-32 of our own choosing).
set(_img ${CMAKE_CURRENT_BINARY_DIR}/images)
file(MAKE_DIRECTORY ${_img})
foreach(_spec "kd1;kd1-fixture-img;65536" "kd1jp;kd1-fixture-jap;65536" "kd2;kd2-fixture-img;163840")
  list(GET _spec 0 _name)
  list(GET _spec 1 _unit)
  list(GET _spec 2 _times)
  if(NOT EXISTS ${_img}/${_name}.bin)
    string(REPEAT "${_unit}\n" ${_times} _bytes)
    file(WRITE ${_img}/${_name}.bin "${_bytes}")
  endif()
endforeach()
set(VASK_HUB_FIXTURE_ENGLISH_CRC C0FFEE42)
vask_hub_revisions_table(vask_hub_revisions_fixture OUT_DIR ${_img}
  KD1 ${_img}/kd1.bin KD1_JP ${_img}/kd1jp.bin KD2 ${_img}/kd2.bin
  KD2_ENGLISH_CRC ${VASK_HUB_FIXTURE_ENGLISH_CRC})

vask_gtest(hub_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
  LIBS vask_hub vask_hub_revisions_fixture
  LABELS hub)
target_compile_definitions(hub_options_test PRIVATE VASK_HUB_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")

find_package(ZLIB REQUIRED)
vask_gtest(hub_discovery_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/discovery_test.cpp ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  LIBS vask_hub vask_hub_revisions_fixture ZLIB::ZLIB
  LABELS hub)
target_compile_definitions(hub_discovery_test PRIVATE VASK_HUB_IMAGE_DIR="${_img}"
  VASK_HUB_FIXTURE_ENGLISH_CRC=0x${VASK_HUB_FIXTURE_ENGLISH_CRC}u VASK_KD2_IMAGE_SIZE=${VASK_KD2_IMAGE_SIZE})

vask_gtest(hub_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
  LIBS vask_test_support
  LABELS hub)
add_dependencies(hub_program_test VaskorinLauncher hub_revisions_table)
target_compile_definitions(hub_program_test PRIVATE VASK_HUB_PROGRAM="$<TARGET_FILE:VaskorinLauncher>"
  VASK_HUB_TABLE_TOOL="$<TARGET_FILE:hub_revisions_table>"
  VASK_HUB_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")

vask_gtest(hub_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
  LIBS vask_hub
  LABELS hub)

find_file(VASK_FONT_LATO_SEMIBOLD Lato-Semibold.ttf PATHS /usr/share/fonts/truetype/lato NO_DEFAULT_PATH)
set(_paint ${CMAKE_BINARY_DIR}/hub_paint)
file(MAKE_DIRECTORY ${_paint})
vask_gtest(hub_paint_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_test.cpp
  LIBS vask_hub_draw vask_hub vask_hub_revisions_fixture
  LABELS hub)
target_compile_definitions(hub_paint_test PRIVATE VASK_HUB_PAINT_DIR="${_paint}"
  VASK_FONT_REGULAR="${VASK_FONT_LATO}" VASK_FONT_SEMIBOLD="${VASK_FONT_LATO_SEMIBOLD}")

# The hub's window as a process (hub_window_test): VaskorinLauncher_synth, the
# hub over the known-dump table of the tests' images, copied with fonts into
# temporary product trees beside hub_fake_game standing in for the game
# programs; keys and clicks through xdotool on the X display, the window's
# picture read back from the X server (Xlib).
vask_hub_program(VaskorinLauncher_synth vask_hub_revisions_fixture)
add_executable(hub_fake_game ${CMAKE_CURRENT_LIST_DIR}/fake_game.cpp)
find_package(X11 REQUIRED)
vask_gtest(hub_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/x_capture.cpp
  LIBS vask_hub_app vask_hub_draw vask_hub vask_hub_revisions_fixture vask_test_support vask_x_keys X11::X11
  LABELS hub)
add_dependencies(hub_window_test VaskorinLauncher_synth hub_fake_game VaskorinLauncher Vaskorin1AOT Vaskorin2AOT
  Vaskorin kd1_video_test)
target_compile_definitions(hub_window_test PRIVATE VASK_HUB_SYNTH="$<TARGET_FILE:VaskorinLauncher_synth>"
  VASK_HUB_FAKE_GAME="$<TARGET_FILE:hub_fake_game>" VASK_HUB_IMAGE_DIR="${_img}" VASK_STUB="$<TARGET_FILE:Vaskorin>"
  VASK_HUB_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/window_work" VASK_BUILD_DIR="${CMAKE_BINARY_DIR}"
  VASK_CMAKE="${CMAKE_COMMAND}"
  VASK_FONT_REGULAR="${VASK_FONT_LATO}" VASK_FONT_SEMIBOLD="${VASK_FONT_LATO_SEMIBOLD}")
set_tests_properties(hub_window_test PROPERTIES RESOURCE_LOCK x_display)
