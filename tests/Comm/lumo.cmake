qov_add_test(tst_Lumo8Frames SOURCES ${QOV_TEST_DIR}/tst_Lumo8Frames.cpp)
# The silent handshake waits out its full 10 s.
qov_add_test(tst_Lumo8Link SOURCES ${QOV_TEST_DIR}/tst_Lumo8Link.cpp LABELS link slow TIMEOUT 120)
# The UDP tests also wait for the machine-wide port lock of other build trees.
qov_add_test(tst_IOFactory SOURCES ${QOV_TEST_DIR}/tst_IOFactory.cpp LABELS link
             RESOURCE_LOCK udp_ports TIMEOUT 900)
# Two UDP searches of 3 s each and the paced serial frames.
qov_add_test(tst_threeFamilies SOURCES ${QOV_TEST_DIR}/tst_threeFamilies.cpp LABELS link slow
             RESOURCE_LOCK udp_ports TIMEOUT 900)
# Handshakes that wait out their 10 s, acknowledgements 2 s late.
qov_add_test(tst_Lumo8Transfer SOURCES ${QOV_TEST_DIR}/tst_Lumo8Transfer.cpp LABELS link slow TIMEOUT 180
             SPLIT silentHandshakeTimesOut)
