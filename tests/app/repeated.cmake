# The refused actions search for a network panel on the fixed UDP ports.
qov_add_test(tst_repeatedActions SOURCES ${QOV_TEST_DIR}/tst_repeatedActions.cpp LABELS gui link slow
    RESOURCE_LOCK udp_ports TIMEOUT 900 SPLIT refusedActionsLeaveNothing walksLeaveNothing)
