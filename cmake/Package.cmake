# make package: one .deb with the client, its companions, the shipped data and help pages, a desktop
# entry and an icon. Run-time dependencies come from dpkg-shlibdeps. The converter goes to the package's
# own program folder: /usr/bin/convert belongs to ImageMagick.
install(TARGETS sorvik sorvik-cli sorvik-quoted RUNTIME DESTINATION bin)
install(TARGETS convert RUNTIME DESTINATION lib/sorvik)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data DESTINATION share/sorvik)
install(DIRECTORY ${PROJECT_BINARY_DIR}/help/ DESTINATION share/sorvik/help
        FILES_MATCHING PATTERN "*.htm" PATTERN "*.css")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/sorvik.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/sorvik.svg
        DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvik)
set(CPACK_PACKAGE_VENDOR "Sorvik")
set(CPACK_PACKAGE_CONTACT "Sorvik developers <dev@sorvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Securities analysis client for the Shanghai and Shenzhen stock markets")
set(CPACK_PACKAGE_DESCRIPTION "Quote tables, intraday and K-line charts with thirty indicators and drawing
tools, screening, a simulated portfolio and bulk data downloads, with the code converter, a command-line
tool and a local quote service for trying the client without a server.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sorvik)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
