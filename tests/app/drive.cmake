qov_add_test(tst_transferDrive SOURCES ${QOV_TEST_DIR}/tst_transferDrive.cpp LABELS gui)
