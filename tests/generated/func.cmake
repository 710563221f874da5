# The whole-function form on routines of our own (func_routines.s, a 1 MiB
# image): their units (frfunc, with the hook site of func_routines.hooks)
# against the step module of the same image (frstep) and the interpreter, and
# game 1's form generated from the same image for its tables.
find_program(VASK_M68K_AS m68k-linux-gnu-as)
find_program(VASK_M68K_LD m68k-linux-gnu-ld)
find_program(VASK_M68K_OBJCOPY m68k-linux-gnu-objcopy)
set(_fr_dir ${CMAKE_CURRENT_BINARY_DIR}/func_routines)
file(MAKE_DIRECTORY ${_fr_dir})
set(_fr_src ${CMAKE_CURRENT_SOURCE_DIR}/func_routines.s)
set(_fr_hooks ${CMAKE_CURRENT_SOURCE_DIR}/func_routines.hooks)
set(_fr_image ${_fr_dir}/func_routines.bin)
add_custom_command(
  OUTPUT ${_fr_image}
  COMMAND ${VASK_M68K_AS} -m68000 --register-prefix-optional --fatal-warnings -o ${_fr_dir}/func_routines.o ${_fr_src}
  COMMAND ${VASK_M68K_LD} -Ttext=0 -e start -o ${_fr_dir}/func_routines.elf ${_fr_dir}/func_routines.o
  COMMAND ${VASK_M68K_OBJCOPY} -O binary ${_fr_dir}/func_routines.elf ${_fr_image}
  DEPENDS ${_fr_src}
  COMMENT "Assembling the whole-function routines"
  VERBATIM)

# Code $200-$10FF, the limit of game 1's module.
vask_generate_step_module(vask_frstep PREFIX frstep PARTS 4
  GEN_ARGS --prefix frstep --image ${_fr_image} --base 0 --size 100000 --dense 200:1100 --quiet
  DEPENDS ${_fr_image})
vask_generate_func_units(vask_frfunc PREFIX frfunc PARTS 4
  GEN_ARGS --prefix frfunc --image ${_fr_image} --base 0 --size 100000 --dense 200:1100 --stack-top FFFFFE
           --hook-sites ${_fr_hooks} --quiet
  DEPENDS ${_fr_image} ${_fr_hooks})
vask_gtest(vask_func_routines_test
  SOURCES func_routines_test.cpp
  LIBS vask_frfunc vask_frstep
  LABELS generated cpu
  TEMP_USER_DIR)
vask_link_runtime(vask_func_routines_test vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)
target_compile_definitions(vask_func_routines_test PRIVATE VASK_FUNC_ROUTINES_IMAGE="${_fr_image}")
# The test counts the vblank checks and poll yields of the units: their calls
# go to its recorders, which call on (the two functions' mangled names).
target_link_options(vask_func_routines_test PRIVATE -Wl,--wrap=_Z17glue_check_vblankv
                    -Wl,--wrap=_Z29glue_yield_for_interrupt_pollv)

# Game 1's form of the same image: its layout, no hook sites, tables against
# the step rows.
vask_generate_func_units(vask_frkd1 PREFIX kd1
  GEN_ARGS --module kd1 --image ${_fr_image} --quiet
  DEPENDS ${_fr_image})
vask_gtest(vask_func_tables_kd1_test
  SOURCES func_tables_test.cpp
  LIBS vask_frkd1 vask_frstep
  LABELS generated cpu)
vask_link_runtime(vask_func_tables_kd1_test vask_cpu vask_machine vask_sound vask_host vask_state vask_platform)
target_compile_definitions(vask_func_tables_kd1_test PRIVATE FUNC_TABLES_STEP_MODULE=frstep_module
                           FUNC_TABLES_STACK_TOP=0xFFFFF0u FUNC_TABLES_GAME="game 1")

# The generator's refusals of the whole-function form.
vask_gen_refusal(vask_gen_func_refuses_wrong_size "kd2special needs an image of 2621440 bytes"
  --form func --module kd2special --image ${_fr_image})
vask_gen_refusal(vask_gen_func_refuses_bad_hook_site "hook site \\$000200 is not a line-F instruction"
  --form func --prefix bad --image ${_fr_image} --base 0 --size 100000 --dense 200:1100
  --hook-sites ${CMAKE_CURRENT_SOURCE_DIR}/func_bad_site.hooks)

# The entry rules on hand-assembled images.
vask_gtest(vask_gen_func_rules_test
  SOURCES gen_func_rules_test.cpp $<TARGET_OBJECTS:vask_gen_core>
  LIBS vask_cpu vask_machine vask_platform
  LABELS generated)
