# `cpack -G DEB` in a build folder (`make package`) builds a Debian package of
# the installed tree; dpkg-shlibdeps finds the libraries it depends on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_CONTACT "The Korvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "coordinate converter between longitude/latitude and UTM")
set(CPACK_PACKAGE_DESCRIPTION
  "Korvane converts coordinates between geographic form (longitude and latitude)\n\
and Universal Transverse Mercator form (zone, easting and northing), both ways,\n\
on five datums. It reads and writes tab-separated coordinate lists and imports\n\
column-oriented text tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws the SVG window icon through a plugin that dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
include(CPack)
