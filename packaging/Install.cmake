# The install rules.  Included from packaging/CMakeLists.txt, which has
# included GNUInstallDirs and defined MERVOLAT_ICON_SIZES and MERVOLAT_ICON_DIR.
#
#   bin/mervolat                                  the program
#   bin/mervolat-askpass                          the program again, as the askpass program (a link)
#   libexec/mervolat/cmdproc                      its command processor
#   share/man/man1/mervolat.1.gz                  the manual page
#   share/doc/mervolat/copyright, changelog.gz    licence and history
#   share/applications/mervolat.desktop           the menu entry
#   share/metainfo/org.mervolat.mervolat.metainfo.xml   what software centres show
#   share/icons/hicolor/NxN/apps/mervolat.png     the menu entry's icon, each size
#   share/icons/hicolor/scalable/apps/mervolat.svg  and drawn to any size

# bin and libexec are fixed, not CMAKE_INSTALL_BINDIR and _LIBEXECDIR: with
# COMSPEC unset the program looks for its processor beside itself, then at
# <its directory>/../libexec/<its file name>/cmdproc, and at nothing else.
install(TARGETS mervolat RUNTIME DESTINATION bin)
# A link, made beside the program when it is built: the program looks for
# its askpass program beside itself.
install(FILES ${CMAKE_BINARY_DIR}/mervolat-askpass DESTINATION bin)
install(TARGETS cmdproc RUNTIME DESTINATION libexec/$<TARGET_FILE_NAME:mervolat>)
# The accessibility bridge, loaded only when the desktop asks for it.
install(TARGETS pmaccess LIBRARY DESTINATION lib/$<TARGET_FILE_NAME:mervolat>)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mervolat.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/mervolat.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MERVOLAT_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${MERVOLAT_ICON_SIZES})
  install(FILES ${MERVOLAT_ICON_DIR}/${size}x${size}/mervolat.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MERVOLAT_ICON_DIR}/scalable/mervolat.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
