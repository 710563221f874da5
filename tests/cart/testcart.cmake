# TestcartAOT: the runner's main over the end-to-end cartridge's adapter with
# a descriptor of its own (identity computed here from the image, with a
# one-byte variant as its alias); TestcartAOT_menu adds the menu-tick and
# game-UI hooks; testcart_fixture is TestcartAOT with a scripted launcher
# and controller, a frame trace, the SRAM hooks (name from the environment, a
# line per notice), a game command row, a scripted in-game menu action, a
# switch that refuses the cold snapshot, folder commits that fail (fsync
# wrapped) and, at exit, the stand-ins' call journal (testcart_fixture.cpp), and
# reads its presents back on request.
# TestcartAOT_wide fills the video slot with a test table (testcart_wide.cpp)
# and TestcartAOT_columns offers the runner's side columns through its game
# layout; both and the fixture read their presents back on request
# (testcart_readback.cpp, linked with SDL_RenderPresent wrapped).

set(_tc_dir ${CMAKE_CURRENT_BINARY_DIR}/testcart)
file(MAKE_DIRECTORY ${_tc_dir})
set(VASK_TESTCART_ALIAS_IMAGE ${_tc_dir}/game_variant.bin CACHE INTERNAL "TestcartAOT's alias image")

add_executable(testcart_identity ${CMAKE_CURRENT_LIST_DIR}/testcart_identity.cpp)
target_include_directories(testcart_identity PRIVATE ${PROJECT_SOURCE_DIR})
vask_link_runtime(testcart_identity vask_host vask_platform)
add_custom_command(
  OUTPUT ${_tc_dir}/testcart_identity.h ${VASK_TESTCART_ALIAS_IMAGE}
  COMMAND testcart_identity ${VASK_E2E_IMAGE} ${VASK_TESTCART_ALIAS_IMAGE} ${_tc_dir}/testcart_identity.h
  DEPENDS testcart_identity ${VASK_E2E_IMAGE}
  COMMENT "Measuring the test cartridge's identity"
  VERBATIM)
add_custom_target(vask_testcart_identity DEPENDS ${_tc_dir}/testcart_identity.h ${VASK_TESTCART_ALIAS_IMAGE})

set(_tc_libs vask_e2e_adapter vask_gamestep vask_gameram vask_cpu vask_machine vask_sound vask_host vask_launcher
    vask_state vask_platform SDL2::SDL2)

# name, extra sources, extra definitions
function(_testcart_program name)
  cmake_parse_arguments(P "" "" "SOURCES;DEFINES" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/testcart_main.cpp ${CMAKE_CURRENT_LIST_DIR}/testcart_spec.cpp
                 ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${_tc_dir})
  target_compile_definitions(${name} PRIVATE ${P_DEFINES})
  add_dependencies(${name} vask_testcart_identity)
  vask_link_runtime(${name} ${_tc_libs})
endfunction()

_testcart_program(TestcartAOT)
# The launcher's fonts beside the programs, as beside the games.
vask_launcher_fonts(TestcartAOT NO_INSTALL)
_testcart_program(TestcartAOT_menu DEFINES TESTCART_MENU_HOOKS=1)
_testcart_program(testcart_fixture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/testcart_readback.cpp
  DEFINES TESTCART_FIXTURE=1)
_testcart_program(TestcartAOT_wide
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_wide.cpp ${CMAKE_CURRENT_LIST_DIR}/testcart_readback.cpp
  DEFINES TESTCART_WIDE=1)
_testcart_program(TestcartAOT_columns SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_readback.cpp
  DEFINES TESTCART_COLUMNS=1)
foreach(_p TestcartAOT_wide TestcartAOT_columns testcart_fixture)
  target_link_options(${_p} PRIVATE -Wl,--wrap=SDL_RenderPresent)
endforeach()
target_link_options(testcart_fixture PRIVATE -Wl,--wrap=fsync)

vask_gtest(testcart_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_test.cpp
  LIBS vask_machine vask_launcher vask_host vask_platform vask_x_keys
  LABELS host)
add_dependencies(testcart_test TestcartAOT TestcartAOT_menu testcart_fixture TestcartAOT_wide TestcartAOT_columns)
# Its window tests type into the focused window through XTEST: no other test
# opens a window on the shared X display meanwhile (the same lock on those).
set_tests_properties(testcart_test PROPERTIES RESOURCE_LOCK x_display)
target_compile_definitions(testcart_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_TESTCART_MENU="$<TARGET_FILE:TestcartAOT_menu>"
  VASK_TESTCART_FIXTURE="$<TARGET_FILE:testcart_fixture>"
  VASK_TESTCART_WIDE="$<TARGET_FILE:TestcartAOT_wide>"
  VASK_TESTCART_COLUMNS="$<TARGET_FILE:TestcartAOT_columns>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_TESTCART_ALIAS_IMAGE="${VASK_TESTCART_ALIAS_IMAGE}"
  VASK_RUN_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/run"
  VASK_TEST_WORK_DIR="${_tc_dir}/work")

# The feedback replay TestcartAOT records (and the fixture's cold reset).
vask_gtest(testcart_replay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_replay_test.cpp
  LABELS host state)
add_dependencies(testcart_replay_test TestcartAOT testcart_fixture)
target_compile_definitions(testcart_replay_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_TESTCART_FIXTURE="$<TARGET_FILE:testcart_fixture>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_TEST_WORK_DIR="${_tc_dir}/work")

# Playing TestcartAOT's feedback replays back through the replay diagnostic
# tool: the round trip and the damaged copies.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
vask_gtest(testcart_playback_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_playback_test.cpp
  LABELS host state)
add_dependencies(testcart_playback_test TestcartAOT)
target_compile_definitions(testcart_playback_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_PYTHON="${Python3_EXECUTABLE}"
  VASK_REPLAY_TOOL="${PROJECT_SOURCE_DIR}/tools/replay_diagnostic.py"
  VASK_TEST_WORK_DIR="${_tc_dir}/work")

# cart_run given bad input (its identity check meets the one-byte variant
# above and the self-check cartridge, an image of another size).
add_test(NAME vask_e2e_bad_input
  COMMAND sh ${VASK_WITH_USER_DIR} ${CMAKE_COMMAND} -DCART_RUN=$<TARGET_FILE:cart_run>
          -DALIAS=${VASK_TESTCART_ALIAS_IMAGE} -DOTHER=${VASK_CART_IMAGE} -DWORK=${_tc_dir}/bad_input
          -P ${CMAKE_CURRENT_LIST_DIR}/e2e_bad_input.script)
set_tests_properties(vask_e2e_bad_input PROPERTIES LABELS "generated;machine;host")
