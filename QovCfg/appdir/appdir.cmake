# Lays out the program directory <build>/bin: every file under appdir/ except
# the build scripts and schema/ is copied as it is, and every schema/<name>.sql
# becomes the template database <name>.db, made fresh at build time so that no
# binary database lives in git.
find_program(QOV_SQLITE3 sqlite3 REQUIRED)

set(QOV_APPDIR_SRC ${CMAKE_CURRENT_SOURCE_DIR}/appdir)
file(GLOB_RECURSE QOV_APPDIR_FILES CONFIGURE_DEPENDS RELATIVE ${QOV_APPDIR_SRC} ${QOV_APPDIR_SRC}/*)
list(FILTER QOV_APPDIR_FILES EXCLUDE REGEX "^schema/")
list(FILTER QOV_APPDIR_FILES EXCLUDE REGEX "\\.cmake$")

set(QOV_APPDIR_OUTPUTS)
foreach(rel ${QOV_APPDIR_FILES})
    set(out ${QOV_APP_DIR}/${rel})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E copy ${QOV_APPDIR_SRC}/${rel} ${out}
        DEPENDS ${QOV_APPDIR_SRC}/${rel}
        COMMENT "Program directory: ${rel}" VERBATIM)
    list(APPEND QOV_APPDIR_OUTPUTS ${out})
endforeach()

file(GLOB QOV_SCHEMAS CONFIGURE_DEPENDS ${QOV_APPDIR_SRC}/schema/*.sql)
foreach(schema ${QOV_SCHEMAS})
    get_filename_component(name ${schema} NAME_WE)
    set(out ${QOV_APP_DIR}/${name}.db)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E remove -f ${out}
        COMMAND ${QOV_SQLITE3} -bail ${out} ".read ${schema}"
        DEPENDS ${schema}
        COMMENT "Template database: ${name}.db" VERBATIM)
    list(APPEND QOV_APPDIR_OUTPUTS ${out})
endforeach()

# Extra generated files (pictures drawn at build time, ...) hook in here.
file(GLOB QOV_APPDIR_EXTRA CONFIGURE_DEPENDS ${QOV_APPDIR_SRC}/*.cmake)
list(REMOVE_ITEM QOV_APPDIR_EXTRA ${QOV_APPDIR_SRC}/appdir.cmake)
foreach(extra ${QOV_APPDIR_EXTRA})
    include(${extra})
endforeach()

file(MAKE_DIRECTORY ${QOV_APP_DIR}/Projects)
add_custom_target(qov_appdir ALL DEPENDS ${QOV_APPDIR_OUTPUTS})
add_dependencies(QovCfg qov_appdir)
