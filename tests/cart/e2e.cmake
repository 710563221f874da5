# The end-to-end cartridge: game.s with the self-check routines, linked by
# e2e_game.ld into a 32 KiB image, translated into two step modules (the ROM
# code and the routine it copies into work RAM), and run on the whole machine
# by cart_run and vask_e2e_test.

set(_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${_e2e_dir})
set(_e2e_as ${VASK_M68K_AS} -m68000 --register-prefix-optional)
set(_e2e_sources game.s move_selftest.s vdp_selftest.s arith_selftest.s)
set(_e2e_objects)
set(_e2e_commands)
foreach(_s ${_e2e_sources})
  get_filename_component(_n ${_s} NAME_WE)
  list(APPEND _e2e_objects ${_e2e_dir}/${_n}.o)
  list(APPEND _e2e_commands COMMAND ${_e2e_as} -o ${_e2e_dir}/${_n}.o ${CMAKE_CURRENT_SOURCE_DIR}/${_s})
endforeach()
list(TRANSFORM _e2e_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

set(VASK_E2E_IMAGE ${_e2e_dir}/game.bin CACHE INTERNAL "end-to-end cartridge image")
set(_e2e_ram_image ${_e2e_dir}/game_ram.bin)
add_custom_command(
  OUTPUT ${VASK_E2E_IMAGE} ${_e2e_ram_image}
  ${_e2e_commands}
  COMMAND ${VASK_M68K_LD} -T ${CMAKE_CURRENT_SOURCE_DIR}/e2e_game.ld -o ${_e2e_dir}/game.elf ${_e2e_objects}
  COMMAND ${VASK_M68K_OBJCOPY} -O binary ${_e2e_dir}/game.elf ${VASK_E2E_IMAGE}
  COMMAND ${VASK_M68K_OBJCOPY} -O binary -j .ramcode ${_e2e_dir}/game.elf ${_e2e_ram_image}
  DEPENDS ${_e2e_sources} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_game.ld
  COMMENT "Assembling the end-to-end cartridge"
  VERBATIM)
add_custom_target(vask_e2e_image DEPENDS ${VASK_E2E_IMAGE} ${_e2e_ram_image})

# The spans follow e2e_game.ld: code $200-$5FFF, the work-RAM routine $FF8000-$FF80FF.
vask_generate_step_module(vask_gamestep PREFIX gamestep SLICES 2
  GEN_ARGS --prefix gamestep --image ${VASK_E2E_IMAGE} --base 0 --size 8000 --dense 200:6000 --starts --quiet
  DEPENDS ${VASK_E2E_IMAGE})
vask_generate_step_module(vask_gameram PREFIX gameram
  GEN_ARGS --prefix gameram --image ${_e2e_ram_image} --base FF8000 --size 100 --dense FF8000:FF8100 --quiet
  DEPENDS ${_e2e_ram_image})

# The headless host knows a game only through g_game_spec: cart_run builds on
# it with the cartridge's adapter and descriptor (vask_e2e), and the game
# adapters' in-process tests and benchmarks drive their synthetic images
# through it. TestcartAOT and the game programs run on the runner's main
# instead; TestcartAOT links the adapter alone with its own descriptor.
add_library(vask_e2e_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/e2e_cart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e_headless.cpp)
target_include_directories(vask_e2e_host PUBLIC ${PROJECT_SOURCE_DIR})
add_library(vask_e2e_adapter STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e_adapter.cpp)
target_include_directories(vask_e2e_adapter PUBLIC ${PROJECT_SOURCE_DIR})
add_library(vask_e2e STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e_spec.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e_layout.cpp)
target_include_directories(vask_e2e PUBLIC ${PROJECT_SOURCE_DIR})
set(VASK_E2E_LIBS vask_e2e vask_e2e_adapter vask_e2e_host vask_gamestep vask_gameram vask_cpu vask_machine vask_sound
    vask_host vask_launcher vask_state vask_platform CACHE INTERNAL "what an end-to-end program links")

add_executable(cart_run ${CMAKE_CURRENT_LIST_DIR}/e2e_main.cpp)
target_include_directories(cart_run PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(cart_run PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(cart_run ${VASK_E2E_LIBS})

vask_gtest(vask_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cpp
  LABELS generated machine
  TEMP_USER_DIR)
target_compile_definitions(vask_e2e_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(vask_e2e_test ${VASK_E2E_LIBS})

# Determinism across processes: two runs print the same hashes at frames 1, 60
# and 600 and write byte-identical state and sections files, and a state file
# saved at frame 300 and loaded into a fresh process gives the frame-600
# hashes of the straight run.
add_test(NAME vask_e2e_processes
  COMMAND sh ${VASK_WITH_USER_DIR} ${CMAKE_COMMAND} -DCART_RUN=$<TARGET_FILE:cart_run> -DWORK=${_e2e_dir}/processes
          -P ${CMAKE_CURRENT_LIST_DIR}/e2e_processes.script)
set_tests_properties(vask_e2e_processes PROPERTIES LABELS "generated;machine")

# The evidence files of the whole program: two runs in one per-user folder.
add_test(NAME vask_e2e_evidence
  COMMAND sh ${VASK_WITH_USER_DIR} ${CMAKE_COMMAND} -DCART_RUN=$<TARGET_FILE:cart_run> -DWORK=${_e2e_dir}/evidence
          -P ${CMAKE_CURRENT_LIST_DIR}/e2e_evidence.script)
set_tests_properties(vask_e2e_evidence PROPERTIES LABELS "generated;machine;state")

# The interpreter drives the whole cartridge (GENESIS_FORCE_INTERP): the same
# verdict as the step run, and from frame 2 on the same pictures and work RAM
# (but for the bytes the tiers write differently by design) at sampled frames.
add_test(NAME vask_e2e_force_interp
  COMMAND sh ${VASK_WITH_USER_DIR} ${CMAKE_COMMAND} -DCART_RUN=$<TARGET_FILE:cart_run> -DWORK=${_e2e_dir}/force_interp
          -P ${CMAKE_CURRENT_LIST_DIR}/e2e_force_interp.script)
set_tests_properties(vask_e2e_force_interp PROPERTIES LABELS "generated;machine;cpu")

# cart_run --wav: the cartridge's mixed sound captured without an audio device.
vask_gtest(vask_e2e_wav_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_wav_test.cpp
  LABELS sound machine
  TEMP_USER_DIR)
add_dependencies(vask_e2e_wav_test cart_run)
target_compile_definitions(vask_e2e_wav_test PRIVATE VASK_CART_RUN="$<TARGET_FILE:cart_run>")

# The enhanced FM path on the cartridge: armed through its worker and inline,
# substitution, the native restores it follows; disarmed in process.
vask_gtest(vask_e2e_shadow_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_shadow_test.cpp
  LABELS machine sound
  TEMP_USER_DIR)
target_compile_definitions(vask_e2e_shadow_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(vask_e2e_shadow_test ${VASK_E2E_LIBS})

# Disarmed against the always-disarmed stand-in, in separate processes.
add_executable(cart_run_disarmed ${CMAKE_CURRENT_LIST_DIR}/e2e_main.cpp ${CMAKE_CURRENT_LIST_DIR}/fm_shadow_disarmed.cpp)
target_include_directories(cart_run_disarmed PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(cart_run_disarmed PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(cart_run_disarmed ${VASK_E2E_LIBS})
add_test(NAME vask_e2e_shadow_disarmed
  COMMAND sh ${VASK_WITH_USER_DIR} ${CMAKE_COMMAND} -DCART_RUN=$<TARGET_FILE:cart_run>
          -DCART_RUN_DISARMED=$<TARGET_FILE:cart_run_disarmed> -DWORK=${_e2e_dir}/shadow_disarmed
          -P ${CMAKE_CURRENT_LIST_DIR}/e2e_shadow_disarmed.script)
set_tests_properties(vask_e2e_shadow_disarmed PROPERTIES LABELS "generated;machine;sound")

# The cartridge's whole-function form, from the same ROM code span, with its
# stack top as the layout's; the cartridge restarted at its entry in that form,
# against a step run from the same cold machine at sampled frames.
vask_generate_func_units(vask_gamefunc PREFIX gamefunc PARTS 4
  GEN_ARGS --prefix gamefunc --image ${VASK_E2E_IMAGE} --base 0 --size 8000 --dense 200:6000 --stack-top FFE000
           --quiet
  DEPENDS ${VASK_E2E_IMAGE})
vask_gtest(vask_e2e_func_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_func_test.cpp
  LIBS vask_gamefunc
  LABELS generated machine
  TEMP_USER_DIR)
target_compile_definitions(vask_e2e_func_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(vask_e2e_func_test ${VASK_E2E_LIBS})
