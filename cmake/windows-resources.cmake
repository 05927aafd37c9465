# The resources of a Windows program: the manifest that makes its code page UTF-8, the
# program icon, and VERSIONINFO from the project's version and the maker's name.
# tm60_windows_resources(TARGET "File description")
function(tm60_windows_resources target description)
    set(TM60_RC_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/utf8.manifest)
    set(TM60_RC_ICON ${PROJECT_SOURCE_DIR}/shell/resources/icons/tm60tool.ico)
    set(TM60_RC_NAME ${target})
    set(TM60_RC_DESCRIPTION ${description})
    # Four numbers, as Windows shows a file version.
    set(parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
        ${PROJECT_VERSION_TWEAK})
    set(numbers)
    foreach(p IN LISTS parts)
        if(p STREQUAL "")
            set(p 0)
        endif()
        list(APPEND numbers ${p})
    endforeach()
    list(JOIN numbers "," TM60_RC_VERSION_COMMAS)
    list(JOIN numbers "." TM60_RC_VERSION)
    tm60_rc_text(TM60_RC_COMPANY "${TM60_MAKER_NAME}")
    tm60_rc_text(TM60_RC_WEB "${TM60_MAKER_WEB}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    if(MSVC)
        # MSVC's linker writes a manifest of its own and merges the listed ones into it.
        target_sources(${target} PRIVATE ${TM60_RC_MANIFEST})
        set_property(SOURCE ${rc} APPEND PROPERTY COMPILE_DEFINITIONS TM60_MANIFEST_BY_LINKER)
    endif()
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${TM60_RC_MANIFEST} ${TM60_RC_ICON})
endfunction()

# A text inside an rc string: a quote is doubled, a backslash escaped.
function(tm60_rc_text out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\"\"" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
