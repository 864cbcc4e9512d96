qov_add_test(tst_CIOUDP SOURCES ${QOV_TEST_DIR}/tst_CIOUDP.cpp
    LABELS link slow RESOURCE_LOCK udp_ports TIMEOUT 120)
