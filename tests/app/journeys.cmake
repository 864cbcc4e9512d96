qov_add_test(tst_transferJourneys SOURCES ${QOV_TEST_DIR}/tst_transferJourneys.cpp
    LABELS gui link slow RESOURCE_LOCK udp_ports TIMEOUT 900)
# The serial port held only while a transfer runs, over pseudo-terminals.
qov_add_test(tst_serialPortRelease SOURCES ${QOV_TEST_DIR}/tst_serialPortRelease.cpp LABELS gui link TIMEOUT 300)
