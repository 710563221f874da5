# The whole machine under valgrind: the end-to-end cartridge for two seconds of
# guest time, through fibers, step rows, bus, VDP, Z80 and the chip-write queue.
if(VASK_VALGRIND AND NOT VASK_SANITIZE AND TARGET cart_run)
  add_test(NAME cart_run_valgrind
    COMMAND sh ${VASK_WITH_USER_DIR} ${VASK_VALGRIND} --error-exitcode=3 --quiet $<TARGET_FILE:cart_run>
            --frames 120 --quiet --png ${CMAKE_CURRENT_BINARY_DIR}/cart_run_valgrind.png)
  set_tests_properties(cart_run_valgrind PROPERTIES LABELS "cart;valgrind")
endif()
