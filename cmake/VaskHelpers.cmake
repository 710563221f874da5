# Shared build helpers.
#
# vask_module(<target> [LIBS ...]): a static library of every .cpp/.c/.S file in the
#   current folder. Modules call each other's functions directly and may do so in
#   cycles; programs link them through vask_link_runtime, which rescans the group.
# vask_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...]): a GoogleTest program run by CTest.
# vask_bench(<name> SOURCES ... [LIBS ...]): a Google Benchmark program; CTest
#   runs it for one short iteration (label "bench_smoke") so it cannot rot.
# CTest runs every one of them with a temporary per-user folder of its own
#   (tests/support/with_user_dir.sh), so nothing a program keeps there (evidence
#   files, settings, saves) lands in the build tree. TEMP_USER_DIR, still accepted,
#   changes nothing.

function(vask_module target)
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  if(_src)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_LIBS})
  endif()
endfunction()

# Links the runtime modules as one group, so cross-module calls resolve in any order.
# vask_launcher links the binding module, which links vask_host, and the
# screens, which link vask_launcher back: in a group that holds vask_launcher
# both are members too, or the group would depend on itself through them.
function(vask_link_runtime target)
  set(_libs ${ARGN})
  if(vask_launcher IN_LIST _libs)
    foreach(_m vask_launcher_binds vask_launcher_screens)
      if(NOT _m IN_LIST _libs)
        list(APPEND _libs ${_m})
      endif()
    endforeach()
  endif()
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,${_libs}>")
endfunction()

set(VASK_WITH_USER_DIR ${PROJECT_SOURCE_DIR}/tests/support/with_user_dir.sh)

function(vask_gtest name)
  cmake_parse_arguments(T "TEMP_USER_DIR" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT TARGET vask_gtest_main)
    # Google Test's main, but a program whose every case skipped ends with 77.
    add_library(vask_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/gtest_main.cpp)
    target_link_libraries(vask_gtest_main PUBLIC GTest::gtest)
  endif()
  # The vectors' folder is compiled in as the default; VASK_TESTDATA_DIR in the
  # environment wins at run time (tests/support/testdata.h).
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest vask_gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE VASK_TESTDATA_DEFAULT="${VASK_TESTDATA_DIR}")
  add_test(NAME ${name} COMMAND sh ${VASK_WITH_USER_DIR} $<TARGET_FILE:${name}>)
  # 77: the program did not run its cases (every case skipped, or
  # tests/support/vectors_needed.h).
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" SKIP_RETURN_CODE 77)
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

function(vask_bench name)
  cmake_parse_arguments(B "TEMP_USER_DIR" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  add_test(NAME ${name}_smoke COMMAND sh ${VASK_WITH_USER_DIR} $<TARGET_FILE:${name}> --benchmark_min_time=0)
  set_tests_properties(${name}_smoke PROPERTIES LABELS "bench_smoke")
endfunction()

# Includes every *.cmake fragment of the current folder, so each area keeps its own list.
macro(vask_include_fragments)
  file(GLOB _frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _frags)
  foreach(_f ${_frags})
    include(${_f})
  endforeach()
endmacro()
