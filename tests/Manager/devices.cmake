qov_add_test(tst_propertyPacking SOURCES ${QOV_TEST_DIR}/tst_propertyPacking.cpp)
qov_add_test(tst_specManager SOURCES ${QOV_TEST_DIR}/tst_specManager.cpp)
qov_add_test(tst_devManager SOURCES ${QOV_TEST_DIR}/tst_devManager.cpp)
