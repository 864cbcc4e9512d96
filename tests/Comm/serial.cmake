qov_add_test(tst_CIOCOM SOURCES ${QOV_TEST_DIR}/tst_CIOCOM.cpp)
qov_add_test(tst_CodeTable SOURCES ${QOV_TEST_DIR}/tst_CodeTable.cpp)
qov_add_test(tst_VelaNFormula SOURCES ${QOV_TEST_DIR}/tst_VelaNFormula.cpp)
qov_add_test(tst_VelaN SOURCES ${QOV_TEST_DIR}/tst_VelaN.cpp)
