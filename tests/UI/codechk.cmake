qov_add_test(tst_FormCodeChkWidget SOURCES ${QOV_TEST_DIR}/tst_FormCodeChkWidget.cpp LABELS gui)
