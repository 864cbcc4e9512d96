qov_add_test(tst_transfer SOURCES ${QOV_TEST_DIR}/tst_transfer.cpp)
qov_add_test(tst_uploadBuilding SOURCES ${QOV_TEST_DIR}/tst_uploadBuilding.cpp)
qov_add_test(tst_downloadBuilding SOURCES ${QOV_TEST_DIR}/tst_downloadBuilding.cpp)
qov_add_test(tst_CIOUDP SOURCES ${QOV_TEST_DIR}/tst_CIOUDP.cpp
    LABELS link slow RESOURCE_LOCK udp_ports TIMEOUT 900)
qov_add_test(tst_udpEndToEnd SOURCES ${QOV_TEST_DIR}/tst_udpEndToEnd.cpp
    LABELS link slow RESOURCE_LOCK udp_ports TIMEOUT 900)
