qov_add_test(tst_exportDrive SOURCES ${QOV_TEST_DIR}/tst_exportDrive.cpp LABELS gui)
