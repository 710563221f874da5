vask_gtest(step_cpu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_cpu_test.cpp
  LIBS vask_cpu vask_platform
  LABELS cpu)

vask_gtest(step_cache_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_cache_test.cpp
  LIBS vask_cpu vask_platform
  LABELS cpu)

find_package(ZLIB REQUIRED)
vask_gtest(step_exception_vectors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_exception_vectors_test.cpp
  LIBS vask_cpu vask_platform ZLIB::ZLIB
  LABELS cpu m68k_suite)

# The fault exit crosses fiber switches made inside bus callbacks; check it under valgrind too.
if(VASK_VALGRIND AND NOT VASK_SANITIZE)
  add_test(NAME step_cpu_test_valgrind
    COMMAND ${VASK_VALGRIND} --error-exitcode=1 --quiet $<TARGET_FILE:step_cpu_test>)
  set_tests_properties(step_cpu_test_valgrind PROPERTIES LABELS "cpu;valgrind")
endif()
