qov_add_test(tst_sharedProject SOURCES ${QOV_TEST_DIR}/tst_sharedProject.cpp LABELS gui)
qov_add_test(tst_movedProject SOURCES ${QOV_TEST_DIR}/tst_movedProject.cpp LABELS gui)
