qov_add_test(tst_viewProcessFactory SOURCES ${QOV_TEST_DIR}/tst_viewProcessFactory.cpp LABELS gui)
qov_add_test(tst_countTables SOURCES ${QOV_TEST_DIR}/tst_countTables.cpp LABELS gui)
qov_add_test(tst_CachedHeaderView SOURCES ${QOV_TEST_DIR}/tst_CachedHeaderView.cpp LABELS gui)
