# Installation and the Debian package.
#
#   cmake --install build/release --prefix /usr/local     # or DESTDIR=... for staging
#   (cd build/release && cpack -G DEB)                    # velta-egyesito_<version>_<arch>.deb
#
# Installed: the program as bin/velta_egyesito (the message box caption and the debug log folder
# follow that file name), the console check bin/velta_ellenorzes for the merge script, the menu
# entry and icon, the settings section of the README and the user's pages of docs/.
# Nothing else of the build (tests, benchmarks, helper tools) is installed.

include(GNUInstallDirs)

# Debian package names allow no underscore: the package is velta-egyesito, the program keeps its
# name velta_egyesito.
set(VELTA_PACKAGE_NAME velta-egyesito)

install(TARGETS velta_egyesito velta_ellenorzes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velta_egyesito.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velta_egyesito.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The user's documentation is the README's "Settings" section, taken from the README at
# configure time so that there is one text to keep up to date.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
file(READ ${CMAKE_SOURCE_DIR}/README.md velta_readme)
string(FIND "${velta_readme}" "\n## Settings\n" velta_settings_begin)
if(velta_settings_begin LESS 0)
  message(FATAL_ERROR "README.md has no \"## Settings\" section to install")
endif()
string(SUBSTRING "${velta_readme}" ${velta_settings_begin} -1 velta_settings)
string(SUBSTRING "${velta_settings}" 1 -1 velta_settings)   # drop the leading line break
string(FIND "${velta_settings}" "\n## " velta_settings_end)
if(velta_settings_end GREATER 0)
  string(SUBSTRING "${velta_settings}" 0 ${velta_settings_end} velta_settings)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.md
  "# velta_egyesito\n\n"
  "VELTA adatbázis egyesítés előkészítés: pairs the billing and the logistics records of\n"
  "partners and items into the mapping tables that the merge of the two databases consumes.\n"
  "Start it from the desktop menu (\"VELTA adatbázis egyesítés előkészítés\") or as `velta_egyesito`.\n\n"
  "${velta_settings}\n"
  "More in this folder: kezelesi-utmutato.md (the operator's guide in Hungarian), keys.md (every key of the window), checking.md (the check before the merge,\n"
  "the export and velta_ellenorzes), database.md (preparing a large database), decisions.md (the\n"
  "decisions \"nincs párja\" and \"később\", their table and what the check does with them).\n")
# The user's pages of docs/ go beside it: the guide, the keys, the check and export, the database's preparation,
# the decisions.
set(VELTA_USER_PAGES docs/kezelesi-utmutato.md docs/keys.md docs/checking.md docs/database.md docs/decisions.md)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELTA_PACKAGE_NAME})
foreach(page IN LISTS VELTA_USER_PAGES)
  install(FILES ${CMAKE_SOURCE_DIR}/${page} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELTA_PACKAGE_NAME})
endforeach()
# The guide's pictures, linked from it as images/NAME.png.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELTA_PACKAGE_NAME}
  FILES_MATCHING PATTERN "*.png")

# The Debian package. The dependencies are stated rather than computed, so that the package is the
# same whichever tools the building machine has; the packaging test checks that every shared
# library the program needs comes from a package named here.
string(REGEX MATCH "^[0-9]+\\.[0-9]+" velta_qt_minor "${Qt6_VERSION}")
set(CPACK_PACKAGE_NAME ${VELTA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velta")
set(CPACK_PACKAGE_CONTACT "Velta <maintainers@velta.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VELTA adatbázis egyesítés előkészítés")
set(CPACK_PACKAGE_DESCRIPTION
  "Prepares the merge of the billing and the logistics database: the operator\n\
searches both sides by name and pairs the records that denote the same partner or\n\
item; every pair becomes a row of a mapping table in PostgreSQL. velta_ellenorzes\n\
checks the mapping tables before the merge and exports them as CSV files and a workbook.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# qt6-translations-l10n holds Qt's Hungarian catalogue, which the program loads at start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6widgets6 (>= ${velta_qt_minor}), libqt6gui6 (>= ${velta_qt_minor}), libqt6core6 (>= ${velta_qt_minor}), qt6-translations-l10n, libpq5, libxlsxwriter4, libstdc++6, libgcc-s1, libc6")
# Tahoma's metrics for the window's font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
include(CPack)
