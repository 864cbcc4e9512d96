qov_add_test(tst_transferJourneys SOURCES ${QOV_TEST_DIR}/tst_transferJourneys.cpp
    LABELS gui link slow RESOURCE_LOCK udp_ports TIMEOUT 900)
# Its journeys over pseudo-terminals alone, beside the tests holding the UDP ports.
qov_test_command(journeysCommand tst_transferJourneys)
add_test(NAME tst_transferJourneys_serial COMMAND ${journeysCommand})
get_test_property(tst_transferJourneys ENVIRONMENT journeysEnvironment)
set_tests_properties(tst_transferJourneys_serial PROPERTIES LABELS "gui;link;slow" TIMEOUT 900
    ENVIRONMENT "${journeysEnvironment};QOV_JOURNEYS=serial" COST 100)
qov_split_test(tst_transferJourneys_serial COMMAND ${journeysCommand} FUNCTIONS serialUploadsRefusedStoreNothing)
# The serial port held only while a transfer runs, over pseudo-terminals.
qov_add_test(tst_serialPortRelease SOURCES ${QOV_TEST_DIR}/tst_serialPortRelease.cpp LABELS gui link TIMEOUT 300)
