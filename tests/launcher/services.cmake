# The launcher's small services (launch switches, the game version, the mod
# text path registry, mod visibility, the text lookup, boot timing in child
# processes) and a chain of three recording mod sources.
vask_gtest(launcher_services_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mod_chain_test.cpp
  LIBS vask_launcher
  LABELS launcher)
# The UDP port searches over a recording probe, real probes on ports held on
# 127.0.0.1, the socket start-up in child processes, endpoint texts.
vask_gtest(launcher_udp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/udp_test.cpp
  LIBS vask_launcher
  LABELS launcher)
