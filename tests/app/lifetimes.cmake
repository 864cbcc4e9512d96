qov_add_test(tst_nodeLifetimes SOURCES ${QOV_TEST_DIR}/tst_nodeLifetimes.cpp LABELS gui slow TIMEOUT 600
    SPLIT actionsAcrossLeaving pagesOutliveNoNode)
