# Runs PROGRAM once. Without EXPECT it must exit 0 and print nothing; with
# EXPECT it must exit non-zero (an abort counts) with EXPECT in its standard
# error.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT DEFINED EXPECT)
  if(NOT rc STREQUAL "0" OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "exit ${rc}\nstdout: ${out}\nstderr: ${err}")
  endif()
  return()
endif()
string(FIND "${err}" "${EXPECT}" at)
if(rc STREQUAL "0" OR at EQUAL -1)
  message(FATAL_ERROR "expected a failure with \"${EXPECT}\"; exit ${rc}\nstdout: ${out}\nstderr: ${err}")
endif()
