# The round trips pace their frames to the fake serial panels.
qov_add_test(tst_familyFields SOURCES ${QOV_TEST_DIR}/tst_familyFields.cpp LABELS gui link slow RESOURCE_LOCK udp_ports TIMEOUT 300)
