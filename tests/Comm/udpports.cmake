qov_add_test(tst_udpPorts SOURCES ${QOV_TEST_DIR}/tst_udpPorts.cpp
    LABELS link RESOURCE_LOCK udp_ports)
