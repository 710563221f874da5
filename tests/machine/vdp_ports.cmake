vask_gtest(vdp_ports_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vdp_ports_test.cpp
  LIBS vask_machine
  LABELS machine)

# The cartridge's VDP self-test routine must keep assembling; the cartridge
# build links it, the end-to-end run executes it.
find_program(VASK_M68K_AS m68k-linux-gnu-as)
if(VASK_M68K_AS)
  add_test(NAME vdp_selftest_assembles
    COMMAND ${VASK_M68K_AS} -m68000 --fatal-warnings -o /dev/null
            ${PROJECT_SOURCE_DIR}/tests/cart/vdp_selftest.s)
  set_tests_properties(vdp_selftest_assembles PROPERTIES LABELS machine)
endif()
