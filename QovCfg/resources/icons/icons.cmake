# The program's icons are drawn at build time by qov_drawicons and bundled
# with the rest of the images as the resource "app" (Q_INIT_RESOURCE(app)).
set(QOV_ICON_NAMES Config pNew pOpen pSave pClose)
# The tool buttons' icons come in two files: name.png at the 48 px they are
# shown at, and name@2x.png, the full drawing, which QIcon adds by itself on
# a high-density screen (see drawIcons.cpp).
set(QOV_TOOL_ICON_NAMES
    project toPanel toPC undo check module deviceType Excel
    Simulator LangSet NetMode About)

add_executable(qov_drawicons ${CMAKE_CURRENT_LIST_DIR}/drawIcons.cpp)
target_link_libraries(qov_drawicons PRIVATE Qt5::Gui)
set_target_properties(qov_drawicons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

set(QOV_RES_DIR ${CMAKE_CURRENT_BINARY_DIR}/resources)
set(QOV_ICON_FILES "")
set(QOV_QRC_ENTRIES "")
foreach(icon ${QOV_ICON_NAMES})
    list(APPEND QOV_ICON_FILES ${QOV_RES_DIR}/image/${icon}.png)
    string(APPEND QOV_QRC_ENTRIES "        <file>image/${icon}.png</file>\n")
endforeach()
foreach(icon ${QOV_TOOL_ICON_NAMES})
    list(APPEND QOV_ICON_FILES ${QOV_RES_DIR}/image/${icon}.png ${QOV_RES_DIR}/image/${icon}@2x.png)
    string(APPEND QOV_QRC_ENTRIES "        <file>image/${icon}.png</file>\n        <file>image/${icon}@2x.png</file>\n")
endforeach()
# The pixels of the icons shown from the start (UI/PixelIcon), kept
# uncompressed so that a pixmap is made of them in place.
set(QOV_RAW_ICONS Config-96)
foreach(icon ${QOV_TOOL_ICON_NAMES})
    list(APPEND QOV_RAW_ICONS ${icon}-48 ${icon}-96)
endforeach()
foreach(raw ${QOV_RAW_ICONS})
    list(APPEND QOV_ICON_FILES ${QOV_RES_DIR}/image/raw/${raw}.argb)
    string(APPEND QOV_QRC_ENTRIES "        <file compression-algorithm=\"none\">image/raw/${raw}.argb</file>\n")
endforeach()

add_custom_command(OUTPUT ${QOV_ICON_FILES}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:qov_drawicons> ${QOV_RES_DIR}/image
    DEPENDS qov_drawicons
    COMMENT "Drawing the icons")

file(WRITE ${QOV_RES_DIR}/app.qrc.in
    "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n${QOV_QRC_ENTRIES}    </qresource>\n</RCC>\n")
configure_file(${QOV_RES_DIR}/app.qrc.in ${QOV_RES_DIR}/app.qrc COPYONLY)

add_custom_command(OUTPUT ${QOV_RES_DIR}/qrc_app.cpp
    COMMAND Qt5::rcc -name app -o ${QOV_RES_DIR}/qrc_app.cpp ${QOV_RES_DIR}/app.qrc
    DEPENDS ${QOV_RES_DIR}/app.qrc ${QOV_ICON_FILES}
    WORKING_DIRECTORY ${QOV_RES_DIR}
    COMMENT "Bundling the icons")
set_source_files_properties(${QOV_RES_DIR}/qrc_app.cpp PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE SKIP_UNITY_BUILD_INCLUSION ON)
set(QOV_ICON_RESOURCE ${QOV_RES_DIR}/qrc_app.cpp)
