qov_add_test(tst_FormLog SOURCES ${QOV_TEST_DIR}/tst_FormLog.cpp LABELS gui)
