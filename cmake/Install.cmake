# What `cmake --install` puts where (GNU directories under the prefix), and the packages CPack
# makes from it: a .deb for Debian and its derivatives and a .tar.gz.
include(GNUInstallDirs)

set(ORBITRAX_DESKTOP ${PROJECT_SOURCE_DIR}/desktop)
set(ORBITRAX_GENERATED ${PROJECT_BINARY_DIR}/desktop)

install(TARGETS orbitrax orbitrax-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The help document and the example models, for people and for scripts (orbitrax-render).
install(FILES ${PROJECT_SOURCE_DIR}/resources/help/orbitrax.html DESTINATION ${CMAKE_INSTALL_DATADIR}/orbitrax)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orbitrax/examples)

# The desktop: entry, MIME package, AppStream data, icons. Each file is named after the id.
install(FILES ${ORBITRAX_DESKTOP}/${ORBITRAX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORBITRAX_DESKTOP}/${ORBITRAX_APP_ID}.mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${ORBITRAX_APP_ID}.xml)
configure_file(${ORBITRAX_DESKTOP}/${ORBITRAX_APP_ID}.metainfo.xml
    ${ORBITRAX_GENERATED}/${ORBITRAX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${ORBITRAX_GENERATED}/${ORBITRAX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ORBITRAX_DESKTOP}/${ORBITRAX_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(ORBITRAX_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size ${ORBITRAX_ICON_SIZES})
    install(FILES ${ORBITRAX_DESKTOP}/icons/${ORBITRAX_APP_ID}-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${ORBITRAX_APP_ID}.png)
endforeach()

# Manual pages, with the version filled in and compressed as Debian keeps them.
find_program(ORBITRAX_GZIP gzip REQUIRED)
foreach(page orbitrax orbitrax-render)
    configure_file(${ORBITRAX_DESKTOP}/man/${page}.1 ${ORBITRAX_GENERATED}/man/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${ORBITRAX_GENERATED}/man/${page}.1.gz
        COMMAND ${ORBITRAX_GZIP} -9nkf ${ORBITRAX_GENERATED}/man/${page}.1
        DEPENDS ${ORBITRAX_GENERATED}/man/${page}.1
        VERBATIM)
    list(APPEND ORBITRAX_MAN_PAGES ${ORBITRAX_GENERATED}/man/${page}.1.gz)
endforeach()
add_custom_target(orbitrax_man ALL DEPENDS ${ORBITRAX_MAN_PAGES})
install(FILES ${ORBITRAX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's changelog, in Debian's format and compressed as Debian keeps it; its newest entry
# names the version being built (the install test checks it).
configure_file(${ORBITRAX_DESKTOP}/changelog ${ORBITRAX_GENERATED}/changelog COPYONLY)
add_custom_command(OUTPUT ${ORBITRAX_GENERATED}/changelog.gz
    COMMAND ${ORBITRAX_GZIP} -9nkf ${ORBITRAX_GENERATED}/changelog
    DEPENDS ${ORBITRAX_GENERATED}/changelog
    VERBATIM)
add_custom_target(orbitrax_changelog ALL DEPENDS ${ORBITRAX_GENERATED}/changelog.gz)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orbitrax RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${ORBITRAX_GENERATED}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orbitrax)

# Packages. The .deb's dependencies come from the libraries the programs link (dpkg-shlibdeps),
# plus the font the glyphs are drawn with, which no library names; chemical-mime-data defines the
# standard chemical types that the desktop entry claims. The desktop's caches (MIME, icons, menu)
# are brought up to date by the triggers of the packages that own them.
set(CPACK_PACKAGE_NAME orbitrax)
set(CPACK_PACKAGE_VENDOR "The OrbiTrax developers")
set(CPACK_PACKAGE_CONTACT "The OrbiTrax developers <developers@orbitrax.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for ball models of molecules")
set(CPACK_PACKAGE_DESCRIPTION "OrbiTrax shows a molecule as lit, shaded spheres in perspective, drawn
entirely in software. Turn it with the mouse, view it along six axes, zoom,
set it spinning, relight it and copy the picture to the clipboard. It opens
its own model files and XYZ, MDL molfile and SD, PDB and CML files.
orbitrax-render draws a model to a PNG or BMP image without a display.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, chemical-mime-data")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS openbabel)
# The .deb installs under /usr; the .tar.gz keeps bin/, share/ at its top.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
include(CPack)
