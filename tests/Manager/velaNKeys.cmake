qov_add_test(tst_VelaNKeyAnswer SOURCES ${QOV_TEST_DIR}/tst_VelaNKeyAnswer.cpp)
