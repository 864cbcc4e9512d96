qov_add_test(tst_Lumo8Frames SOURCES ${QOV_TEST_DIR}/tst_Lumo8Frames.cpp)
# The silent handshake waits out its full 10 s.
qov_add_test(tst_Lumo8Link SOURCES ${QOV_TEST_DIR}/tst_Lumo8Link.cpp LABELS link slow TIMEOUT 120)
qov_add_test(tst_IOFactory SOURCES ${QOV_TEST_DIR}/tst_IOFactory.cpp LABELS link
             RESOURCE_LOCK udp_ports TIMEOUT 60)
