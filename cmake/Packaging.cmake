# The Debian package: `cpack -G DEB` in the build folder packs the install target (the
# portable folder under /usr/lib/vimbra-remote, the command, the desktop entry, the icons, the
# AppStream metainfo and the manual page) into vimbra-remote_<version>_<arch>.deb.
#
# Its dependencies: the shared libraries the program links (Qt 6, QtKeychain and the C++
# runtime), found by dpkg-shlibdeps; libcurl, which the FTP engine loads only when first
# needed and shlibdeps therefore cannot see (curl_multi_poll came with 7.66.0); the fonts the
# windows are drawn in; and setcap, with which the package lets the program send its echo.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimbra-remote)
set(CPACK_PACKAGE_VENDOR "Vimbra Remote")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control for a game console running the Vimbra dashboard")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small skinned remote at the top right of the screen that checks that the
console answers, opens and closes its tray, reboots it or switches it off,
shows the dashboard's log page, and copies files both ways over FTP.")
set(CPACK_PACKAGE_CONTACT "Vimbra Remote developers <vimbra-remote@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.66.0), fonts-liberation2 | fonts-dejavu-core, libcap2-bin")
# On a Wayland desktop the program runs through XWayland; without it, Qt's Wayland platform
# shows the message that says so.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xwayland, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the program's own files: no development headers, no test programs.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
