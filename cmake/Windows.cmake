# SPDX-License-Identifier: MIT
# Building for Windows (scripts/windows/build.sh cross-compiles with mingw-w64).

# Folders that build only on POSIX systems: the benchmarks and the virtual module run on
# pseudo-terminals, fork and /proc.
set(KT26_NOT_ON_THIS_SYSTEM bench sim)

# The artwork for Windows, where there is no QtSvg: scripts/windows/build.sh draws the SVGs of
# app/art on the host into KT26_ARTWORK_DIR, and the drawings are embedded as PNGs.
set(KT26_ARTWORK_DIR "" CACHE PATH "Folder with splash.png, kt26tool-<size>.png and kt26tool.ico")
set(KT26_ICON_SIZES 16 24 32 48 64 128 256)

function(kt26_windows_artwork target)
    set(files ${KT26_ARTWORK_DIR}/splash.png)
    foreach(size ${KT26_ICON_SIZES})
        list(APPEND files ${KT26_ARTWORK_DIR}/kt26tool-${size}.png)
    endforeach()
    foreach(f ${files} ${KT26_ARTWORK_DIR}/kt26tool.ico)
        if(NOT EXISTS ${f})
            message(FATAL_ERROR "${f} is missing: build for Windows with scripts/windows/build.sh")
        endif()
    endforeach()
    qt_add_resources(${target} kt26_artwork PREFIX /kt26 BASE ${KT26_ARTWORK_DIR} FILES ${files})
endfunction()

# The icon and the version resource (product, version, copyright) of a Windows program, in
# English and Chinese.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE kt26_copyright_line REGEX "^Copyright ")
set(KT26_RC_COPYRIGHT "${kt26_copyright_line}")

# kt26_windows_resources(target name "English description" "Chinese description")
function(kt26_windows_resources target name description descriptionZh)
    set(KT26_RC_NAME ${name})
    set(KT26_RC_DESCRIPTION "${description}")
    set(KT26_RC_DESCRIPTION_ZH "${descriptionZh}")
    set(KT26_RC_ICON ${KT26_ARTWORK_DIR}/kt26tool.ico)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
endfunction()
