# The README and docs/ checked against the tree: the first commands, every
# relative link, the folder maps against the files they name, the option
# table against the parser, the switch table against the code's reads of the
# environment, and the README's picture against the test cartridge's own
# frame.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_docs_test ${CMAKE_CURRENT_SOURCE_DIR}/docs_test.py)
add_test(NAME docs_links COMMAND Python3::Interpreter ${_docs_test} ${PROJECT_SOURCE_DIR} links)
add_test(NAME docs_maps COMMAND Python3::Interpreter ${_docs_test} ${PROJECT_SOURCE_DIR} maps)
# The maps check itself, on a copy of the tree with a file named only in a
# row's description.
add_test(NAME docs_maps_file_column
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/maps_test.py ${PROJECT_SOURCE_DIR} ${_docs_test})
add_test(NAME docs_options COMMAND Python3::Interpreter ${_docs_test} ${PROJECT_SOURCE_DIR} options
         $<TARGET_FILE:TestcartAOT> ${VASK_E2E_IMAGE})
add_test(NAME docs_switches COMMAND Python3::Interpreter ${_docs_test} ${PROJECT_SOURCE_DIR} switches)
add_test(NAME docs_picture
         COMMAND Python3::Interpreter ${_docs_test} ${PROJECT_SOURCE_DIR} picture $<TARGET_FILE:TestcartAOT>
                 ${VASK_E2E_IMAGE})
set_tests_properties(docs_links docs_maps docs_maps_file_column docs_options docs_switches docs_picture PROPERTIES
                     LABELS docs)
set_tests_properties(docs_picture PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK x_display)
