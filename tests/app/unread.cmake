qov_add_test(tst_unreadNodes SOURCES ${QOV_TEST_DIR}/tst_unreadNodes.cpp LABELS gui slow TIMEOUT 600)
qov_add_test(tst_openRefusals SOURCES ${QOV_TEST_DIR}/tst_openRefusals.cpp LABELS gui)
qov_add_test(tst_unreadActions SOURCES ${QOV_TEST_DIR}/tst_unreadActions.cpp LABELS gui slow TIMEOUT 600)
