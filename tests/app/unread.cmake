qov_add_test(tst_unreadNodes SOURCES ${QOV_TEST_DIR}/tst_unreadNodes.cpp LABELS gui slow)
