qov_add_test(tst_fileManager SOURCES ${QOV_TEST_DIR}/tst_fileManager.cpp)
qov_add_test(tst_templates SOURCES ${QOV_TEST_DIR}/tst_templates.cpp)
qov_add_test(tst_DbTransaction SOURCES ${QOV_TEST_DIR}/tst_DbTransaction.cpp)
