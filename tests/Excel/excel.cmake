qov_add_test(tst_WzExcel SOURCES ${QOV_TEST_DIR}/tst_WzExcel.cpp)
qov_add_test(tst_excelManager SOURCES ${QOV_TEST_DIR}/tst_excelManager.cpp)
qov_add_test(tst_foreignWorkbooks SOURCES ${QOV_TEST_DIR}/tst_foreignWorkbooks.cpp LABELS unit slow TIMEOUT 600)
qov_add_test(tst_XlsxXml SOURCES ${QOV_TEST_DIR}/tst_XlsxXml.cpp)
