# Walks over a node on the fake Lumo8 panel's pseudo-terminal, without a window.
qov_add_test(tst_NodeWalk SOURCES ${QOV_TEST_DIR}/tst_NodeWalk.cpp LABELS link TIMEOUT 300)
