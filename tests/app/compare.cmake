qov_add_test(tst_panelCompare SOURCES ${QOV_TEST_DIR}/tst_panelCompare.cpp
    LABELS gui link slow RESOURCE_LOCK udp_ports TIMEOUT 300 SPLIT readCutShort serialFamilies wholeControllerAfterToPanel wholeControllerCutShort velaNKeyRoundTrip velaNZonesPastHeld)
