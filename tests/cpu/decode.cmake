# 68000 decoder tests: edge-case tables and fuzzing; the objdump sweep and the
# assembler round trip (both skip when the m68k binutils are absent).
find_program(VASK_M68K_OBJDUMP m68k-linux-gnu-objdump)
find_program(VASK_M68K_AS m68k-linux-gnu-as)
find_program(VASK_M68K_OBJCOPY m68k-linux-gnu-objcopy)

vask_gtest(decode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode_test.cpp
  LIBS vask_cpu vask_machine
  LABELS cpu)

vask_gtest(decode_oracle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode_oracle_test.cpp
  LIBS vask_cpu vask_machine
  LABELS cpu)

if(VASK_M68K_OBJDUMP)
  target_compile_definitions(decode_oracle_test PRIVATE VASK_M68K_OBJDUMP="${VASK_M68K_OBJDUMP}")
endif()

if(VASK_M68K_AS AND VASK_M68K_OBJCOPY)
  set(decode_rt_src ${CMAKE_CURRENT_LIST_DIR}/fixtures/decode_roundtrip.s)
  set(decode_rt_obj ${CMAKE_CURRENT_BINARY_DIR}/decode_roundtrip.o)
  set(decode_rt_bin ${CMAKE_CURRENT_BINARY_DIR}/decode_roundtrip.bin)
  add_custom_command(
    OUTPUT ${decode_rt_bin}
    COMMAND ${VASK_M68K_AS} -m68000 -o ${decode_rt_obj} ${decode_rt_src}
    COMMAND ${VASK_M68K_OBJCOPY} -O binary -j .text ${decode_rt_obj} ${decode_rt_bin}
    DEPENDS ${decode_rt_src}
    COMMENT "Assembling the decoder round-trip fixture")
  add_custom_target(decode_roundtrip_fixture DEPENDS ${decode_rt_bin})
  add_dependencies(decode_oracle_test decode_roundtrip_fixture)
  target_compile_definitions(decode_oracle_test PRIVATE VASK_DECODE_ROUNDTRIP_BIN="${decode_rt_bin}")
endif()
