cmake_minimum_required(VERSION 3.25)

# Fails when a file under processing/ or mailstore/ of SOURCE_DIR includes a
# QtWidgets header, QSettings, or anything of shell/.
file(GLOB widgetHeaders RELATIVE ${WIDGETS_INCLUDE_DIR} ${WIDGETS_INCLUDE_DIR}/*)
file(GLOB_RECURSE sources
    ${SOURCE_DIR}/processing/*.cpp ${SOURCE_DIR}/processing/*.h
    ${SOURCE_DIR}/mailstore/*.cpp ${SOURCE_DIR}/mailstore/*.h)
set(offences "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
        get_filename_component(name ${header} NAME)
        if(header MATCHES "(^|/)shell/" OR header MATCHES "^QtWidgets/"
           OR header STREQUAL "QSettings" OR (NOT header MATCHES "/" AND name IN_LIST widgetHeaders))
            string(APPEND offences "\n  ${source}: ${header}")
        endif()
    endforeach()
endforeach()
if(NOT widgetHeaders)
    message(FATAL_ERROR "No QtWidgets headers in '${WIDGETS_INCLUDE_DIR}': nothing to check against.")
endif()
if(offences)
    message(FATAL_ERROR "The runs and the mail stores must not reach the windows:${offences}")
endif()
