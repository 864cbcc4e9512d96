qov_add_test(tst_transferJourneys SOURCES ${QOV_TEST_DIR}/tst_transferJourneys.cpp
    LABELS gui link slow RESOURCE_LOCK udp_ports TIMEOUT 900)
