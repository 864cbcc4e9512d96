qov_add_test(tst_zoneTable SOURCES ${QOV_TEST_DIR}/tst_zoneTable.cpp LABELS gui slow)
