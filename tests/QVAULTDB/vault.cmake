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
# The driver's own source is instrumented in the sanitizer tree, as in the plugin.
set_source_files_properties(${QVAULTDB_SOURCE_DIR}/QSQLiteExOptions.cpp PROPERTIES COMPILE_OPTIONS "${QOV_SANITIZER_OPTIONS}")

file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/VaultPaths.cpp CONTENT
"// Written by CMake: the paths of this build folder (QVAULTDB/VaultPaths.h).
#include \"VaultPaths.h\"

namespace VaultPaths {
QString lockHolder() { return QStringLiteral(\"$<TARGET_FILE:qov_lockholder>\"); }
QString sqlWriter() { return QStringLiteral(\"$<TARGET_FILE:qvault_sqlwriter>\"); }
QString pluginDir() { return QStringLiteral(\"${CMAKE_BINARY_DIR}/plugins\"); }
} // namespace VaultPaths
")

foreach(vault_test tst_QSQLiteExDriver tst_QSQLiteExResult)
    qov_add_test(${vault_test}
        SOURCES ${QOV_TEST_DIR}/${vault_test}.cpp ${QOV_TEST_DIR}/VaultTestUtil.h
        LIBS Qt5::Sql Qt5::Test)
    add_dependencies(${vault_test} qvaultdbd qvault_sqlwriter qov_lockholder)
    target_include_directories(${vault_test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${QOV_TEST_DIR})
    target_compile_definitions(${vault_test} PRIVATE QVAULT_DATA_DIR="${QOV_TEST_DIR}/data")
endforeach()
target_sources(tst_QSQLiteExDriver PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/VaultPaths.cpp)
target_compile_options(qvault_sqlwriter PRIVATE ${QOV_SANITIZER_OPTIONS})
