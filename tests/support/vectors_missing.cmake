# cmake -DPROGRAM=<test program> -DCI_VALUE=<CI or empty> -DCODE=<exit code>
#       -DTEXT=<expected line> -P vectors_missing.cmake
# Runs a vector test program with a vectors folder that does not exist and
# checks its exit code and the line naming the folder.
set(ENV{VASK_TESTDATA_DIR} "/nonexistent-vectors")
set(ENV{CI} "${CI_VALUE}")
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${CODE}")
  message(FATAL_ERROR "exit ${rc}, expected ${CODE}:\n${out}\n${err}")
endif()
string(FIND "${out}" "${TEXT}\n" at)
if(at LESS 0)
  message(FATAL_ERROR "no line '${TEXT}' in:\n${out}")
endif()
