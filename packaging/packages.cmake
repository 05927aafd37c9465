# cpack -G DEB (from the build folder) makes two Debian packages: tm60ctl (the command
# line, the simulator and serve's unit, without Qt) for headless boxes, and tm60tool (the
# window), which recommends it; the arm64 build makes tm60ctl alone. dpkg-shlibdeps finds
# the runtime packages they link.
set(CPACK_PACKAGE_NAME tm60tool)
set(CPACK_PACKAGE_VENDOR "tm60tool developers")
set(CPACK_PACKAGE_CONTACT "tm60tool developers <tm60tool@example.com>")
# Each package's first description line is its summary.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TARGET tm60tool)
    set(CPACK_COMPONENTS_ALL tm60ctl tm60tool)
else()
    set(CPACK_COMPONENTS_ALL tm60ctl)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
    # The libraries, their packages and their symbols files are the arm64 sysroot's
    # (scripts/build-arm64-sysroot writes its dpkg database); cpack reads arm64-cpack.cmake.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu
        ${CMAKE_SYSROOT}/lib/aarch64-linux-gnu)
    set(TM60_DPKG_ADMINDIR ${CMAKE_SYSROOT}/var/lib/dpkg)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/arm64-cpack.cmake.in
        ${CMAKE_BINARY_DIR}/arm64-cpack.cmake @ONLY)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/arm64-cpack.cmake)
endif()
set(CPACK_DEBIAN_TM60CTL_PACKAGE_NAME tm60ctl)
set(CPACK_DEBIAN_TM60CTL_DESCRIPTION "TM60 temperature-transmitter modules from the command line
tm60ctl reads and writes TM60 temperature-transmitter modules on an RS-485
line over Modbus RTU, or behind a Modbus TCP gateway: for scripts, production
lines, backups, scans for modules and long temperature logs. tm60ctl serve
polls modules on several lines and serves their temperatures to Prometheus;
the unit tm60ctl-serve.service runs it. tm60-sim plays modules on a
pseudo-terminal, so that everything can be tried without hardware.
.
This package needs no graphical libraries: it is the one for a headless box.")
# serve's live page loads Debian's Chart.js from /usr/share/javascript; dpkg-shlibdeps adds
# the libraries.
set(CPACK_DEBIAN_TM60CTL_PACKAGE_DEPENDS "libjs-chart.js")
# The settings of serve's unit are the administrator's.
file(WRITE ${CMAKE_BINARY_DIR}/tm60ctl-control/conffiles "/etc/default/tm60ctl-serve\n")
set(CPACK_DEBIAN_TM60CTL_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/tm60ctl-control/conffiles)
set(CPACK_DEBIAN_TM60TOOL_PACKAGE_NAME tm60tool)
set(CPACK_DEBIAN_TM60TOOL_DESCRIPTION "window for configuring and testing TM60 temperature-transmitter modules
A tool for technicians who set up TM60 temperature-transmitter modules on an
RS-485 line. The window, tm60tool, opens the serial port, reads the live
temperatures, offsets, NTC B values and resistances, and sets the station
address, baud rate, parity, stop bits, sensor type and update rate; every
frame shows in hex in its monitor. Its texts are Simplified Chinese or English.
.
The command line, tm60ctl, and the module simulator are in the package
tm60ctl.")
set(CPACK_DEBIAN_TM60TOOL_PACKAGE_RECOMMENDS "tm60ctl, fonts-wqy-zenhei")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
