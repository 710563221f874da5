vask_gtest(fiber_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fiber_test.cpp
  LIBS vask_cpu vask_platform
  LABELS cpu)

if(VASK_VALGRIND AND NOT VASK_SANITIZE)
  add_test(NAME fiber_test_valgrind
    COMMAND ${VASK_VALGRIND} --error-exitcode=1 --quiet $<TARGET_FILE:fiber_test>
            --gtest_filter=-*Death*)
  set_tests_properties(fiber_test_valgrind PROPERTIES LABELS "cpu;valgrind")
endif()
