# Tests of the keyed driver plugin. They load it through QSqlDatabase only
# (QT_PLUGIN_PATH points at <build>/plugins) and never link a SQLite library.

set(QVAULTDB_SOURCE_DIR ${CMAKE_SOURCE_DIR}/QVAULTDB)

# Writes a canary table through any Qt SQL driver, in a process of its own.
add_executable(qvault_sqlwriter ${QOV_TEST_DIR}/qvault_sqlwriter.cpp)
target_link_libraries(qvault_sqlwriter PRIVATE Qt5::Sql)
set_target_properties(qvault_sqlwriter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

qov_add_test(tst_QSQLiteExOptions
    SOURCES ${QOV_TEST_DIR}/tst_QSQLiteExOptions.cpp ${QVAULTDB_SOURCE_DIR}/QSQLiteExOptions.cpp
    LIBS Qt5::Core Qt5::Test)
target_include_directories(tst_QSQLiteExOptions PRIVATE ${QVAULTDB_SOURCE_DIR})

foreach(vault_test tst_QSQLiteExDriver tst_QSQLiteExResult)
    qov_add_test(${vault_test}
        SOURCES ${QOV_TEST_DIR}/${vault_test}.cpp ${QOV_TEST_DIR}/VaultTestUtil.h
        LIBS Qt5::Sql Qt5::Test)
    add_dependencies(${vault_test} qvaultdbd qvault_sqlwriter qov_lockholder)
    target_include_directories(${vault_test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
    target_compile_definitions(${vault_test} PRIVATE
        QOV_LOCKHOLDER="$<TARGET_FILE:qov_lockholder>"
        QVAULT_SQLWRITER="$<TARGET_FILE:qvault_sqlwriter>"
        QVAULT_PLUGIN_DIR="${CMAKE_BINARY_DIR}/plugins"
        QVAULT_DATA_DIR="${QOV_TEST_DIR}/data")
endforeach()
