# moc without automoc. Automoc hands moc every include folder of the target,
# Qt's among them, and moc then reads over a thousand of Qt's headers for
# each file. moc needs the project's headers only (where the metatypes that
# signals' arguments name are declared); it writes the same code without
# Qt's. A class that names Qt interfaces (Q_INTERFACES) needs Qt's headers
# and gets them.
#
#   qov_moc_files(<target> <file>...)
#
# A .cpp that includes "<name>.moc" gets that file in <target>_moc/; a
# header with Q_OBJECT, Q_GADGET or Q_NAMESPACE gets moc_<path>.cpp, compiled in one
# file, <target>_mocs.cpp. Other files are left alone.

get_target_property(QOV_QT_INCLUDES Qt5::Core INTERFACE_INCLUDE_DIRECTORIES)
list(GET QOV_QT_INCLUDES 0 QOV_QT_INCLUDE_ROOT)
string(REPLACE "." "\\." QOV_QT_INCLUDE_PATTERN "${QOV_QT_INCLUDE_ROOT}")
string(REPLACE "+" "\\+" QOV_QT_INCLUDE_PATTERN "${QOV_QT_INCLUDE_PATTERN}")

function(qov_moc_files target)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    # moc makes no folder, and only Ninja makes its outputs' folders.
    file(MAKE_DIRECTORY ${dir})
    # Not the folder of the moc files: moc would read a .cpp's own moc file
    # from the run before and make it a dependency of itself.
    set(all "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,_moc$>")
    set(own "$<FILTER:${all},EXCLUDE,^${QOV_QT_INCLUDE_PATTERN}>")
    set(defines "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    set(headerMocs "")
    foreach(file ${ARGN})
        get_filename_component(file ${file} ABSOLUTE)
        get_filename_component(name ${file} NAME_WE)
        if(file MATCHES "\\.(cpp|h)$")
            # Whether a file needs moc is read here: a file that gains or
            # loses its Q_OBJECT or .moc include configures again.
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        endif()
        if(file MATCHES "\\.cpp$")
            file(READ ${file} text)
            if(NOT text MATCHES "#include \"${name}\\.moc\"")
                continue()
            endif()
            set(out ${dir}/${name}.moc)
        elseif(file MATCHES "\\.h$")
            file(READ ${file} text)
            if(NOT text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
                continue()
            endif()
            file(RELATIVE_PATH path ${CMAKE_CURRENT_SOURCE_DIR} ${file})
            string(REGEX REPLACE "[/.]" "_" path "${path}")
            set(out ${dir}/moc_${path}.cpp)
            list(APPEND headerMocs ${out})
        else()
            continue()
        endif()
        set(includes ${own})
        if(text MATCHES "Q_INTERFACES")
            set(includes ${all})
        endif()
        add_custom_command(OUTPUT ${out}
            COMMAND Qt5::moc "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                    "$<$<BOOL:${defines}>:-D$<JOIN:${defines},;-D>>"
                    --output-dep-file -o ${out} ${file}
            DEPENDS ${file} Qt5::moc
            DEPFILE ${out}.d
            COMMENT "moc ${name}"
            COMMAND_EXPAND_LISTS VERBATIM)
        target_sources(${target} PRIVATE ${out})
    endforeach()
    target_include_directories(${target} PRIVATE ${dir})
    if(headerMocs)
        # The headers' moc files are sources of the target only for their
        # order; one file compiles them all.
        set_source_files_properties(${headerMocs} PROPERTIES HEADER_FILE_ONLY ON)
        set(includeLines "")
        foreach(out ${headerMocs})
            string(APPEND includeLines "#include \"${out}\"\n")
        endforeach()
        set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs.cpp)
        file(GENERATE OUTPUT ${mocs} CONTENT "// The moc files of ${target}'s headers.\n${includeLines}")
        target_sources(${target} PRIVATE ${mocs})
        set_source_files_properties(${mocs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON OBJECT_DEPENDS "${headerMocs}")
    endif()
endfunction()
