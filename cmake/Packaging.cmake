# The Debian package (`cmake --build --preset release --target package`): what `cmake --install`
# installs, under /usr, with the run-time dependencies found by dpkg-shlibdeps from the
# libraries the programs actually link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME teltrace)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_CONTACT "Teltrace developers <teltrace@orvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Decodes the telemetry of weather-balloon radiosondes (RS41, RS92, M10, M20,
DFM, LMS-6, iMet, SRS-C34/C50, ...) from receiver audio: the desktop program
teltrace and the headless runner teltrace-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
