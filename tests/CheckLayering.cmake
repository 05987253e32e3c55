cmake_minimum_required(VERSION 3.25)

# Fails when a file under processing/ or mailstore/ of SOURCE_DIR includes from
# a layer above its own. From the bottom up the layers are the mail stores, the
# runs, then the console (cli/) and the windows (shell/). The console and the
# windows drive the same runs, and the console links without Qt Widgets, so a
# layer must build and be tested without any layer above it.
file(GLOB widgetHeaders RELATIVE ${WIDGETS_INCLUDE_DIR} ${WIDGETS_INCLUDE_DIR}/*)
if(NOT widgetHeaders)
    message(FATAL_ERROR "No QtWidgets headers in '${WIDGETS_INCLUDE_DIR}': nothing to check against.")
endif()

# broken_rule(layer header out): sets out to the rule that including header
# breaks in a file of layer, or to nothing. A bare name may be a neighbour in
# the same folder, so only a folder in the path tells another layer apart.
function(broken_rule layer header out)
    get_filename_component(name "${header}" NAME)
    if(header MATCHES "(^|/)shell/" OR header MATCHES "^QtWidgets/"
       OR header STREQUAL "QSettings" OR (NOT header MATCHES "/" AND name IN_LIST widgetHeaders))
        set(${out} "the runs and the mail stores must not reach the windows" PARENT_SCOPE)
    elseif(layer STREQUAL "mailstore" AND header MATCHES "(^|/)(processing|cli)/")
        set(${out} "the mail stores must not reach up to the runs or the console" PARENT_SCOPE)
    elseif(layer STREQUAL "processing" AND header MATCHES "(^|/)cli/")
        set(${out} "the runs must not reach up to the console" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/processing/*.cpp ${SOURCE_DIR}/processing/*.h
    ${SOURCE_DIR}/mailstore/*.cpp ${SOURCE_DIR}/mailstore/*.h)
set(offences "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" layer ${source})
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
        broken_rule(${layer} "${header}" rule)
        if(rule)
            string(APPEND offences "\n  ${source}: ${header} (${rule})")
        endif()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "Includes from a layer above their own in ${SOURCE_DIR}:${offences}")
endif()
