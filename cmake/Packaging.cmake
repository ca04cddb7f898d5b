# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` builds from it.
# The tool's own files (binary, desktop entry, icons) are installed by app/, kt26ctl with its
# man page and bash completion by cli/; the virtual module goes beside them when it is built.
include(GNUInstallDirs)

if(TARGET kt26sim)
    install(TARGETS kt26sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/docs/kt26sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# Debian looks for the licence as the package's copyright file.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kt26tool
    RENAME copyright)

# The maker's address is defined once, in the main window's texts.
file(STRINGS ${CMAKE_SOURCE_DIR}/ui/main/texts.h kt26_maker_line REGEX "kMakerAddress\\[\\] = ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" kt26_maker_address "${kt26_maker_line}")

set(CPACK_PACKAGE_NAME kt26tool)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set-up and test tool for the KT26 temperature transmitter module")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool with which a technician sets up and checks a KT26 temperature transmitter
module on a serial line: station address, line settings, sensor type, limits, offset and
automatic sending, live temperature and AD readings. Includes kt26ctl, a command line that
reads and sets the module's values by name, and kt26sim, a virtual module on a
pseudo-terminal for trying the tool without hardware.")
set(CPACK_PACKAGE_CONTACT "Quorvane <support@quorvane.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${kt26_maker_address})
# The user interface is Chinese, so a Chinese font is named outright; dpkg-shlibdeps finds the
# linked libraries with their versions (the X11 platform plugin comes with libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-zenhei | fonts-noto-cjk")
find_program(KT26_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KT26_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), libqt6svg6 (>= 6.4), libmodbus5, ")
endif()

include(CPack)
