qov_add_test(tst_windowDialogs SOURCES ${QOV_TEST_DIR}/tst_windowDialogs.cpp LABELS gui)
qov_add_test(tst_projectCommands SOURCES ${QOV_TEST_DIR}/tst_projectCommands.cpp LABELS gui)
qov_add_test(tst_typeDialogs SOURCES ${QOV_TEST_DIR}/tst_typeDialogs.cpp LABELS gui)
