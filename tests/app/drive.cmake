qov_add_test(tst_transferDrive SOURCES ${QOV_TEST_DIR}/tst_transferDrive.cpp LABELS gui)
qov_add_test(tst_panelTextDrive SOURCES ${QOV_TEST_DIR}/tst_panelTextDrive.cpp LABELS gui)
