qov_add_test(tst_windowDialogs SOURCES ${QOV_TEST_DIR}/tst_windowDialogs.cpp LABELS gui)
qov_add_test(tst_projectCommands SOURCES ${QOV_TEST_DIR}/tst_projectCommands.cpp LABELS gui)
qov_add_test(tst_typeDialogs SOURCES ${QOV_TEST_DIR}/tst_typeDialogs.cpp LABELS gui)
qov_add_test(tst_typeTransfers SOURCES ${QOV_TEST_DIR}/tst_typeTransfers.cpp LABELS gui link RESOURCE_LOCK udp_ports TIMEOUT 900)
