qov_add_test(tst_Records SOURCES ${QOV_TEST_DIR}/tst_Records.cpp)
qov_add_test(tst_Formula SOURCES ${QOV_TEST_DIR}/tst_Formula.cpp)
