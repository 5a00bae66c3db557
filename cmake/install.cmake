# What `cmake --install` puts under the prefix: the game, its manual page,
# desktop entry, icons, AppStream metainfo and documents. The tools stay in
# the build tree.
include(GNUInstallDirs)
# The game's own files; the exchange's are the component "exchange".
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

set(KESTRANE_RELEASE_DATE 2026-12-22)  # of PROJECT_VERSION, for the manual page and metainfo
set(KESTRANE_APPSTREAM_ID org.kestrane.kestrane)
set(KESTRANE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KESTRANE_DATA ${PROJECT_SOURCE_DIR}/data)
set(KESTRANE_SHARE ${PROJECT_BINARY_DIR}/share)

# The changelog (in Debian's format) must begin with an entry for this version.
file(STRINGS ${KESTRANE_DATA}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kestrane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog begins \"${changelog_top}\": add an entry for ${PROJECT_VERSION}")
endif()

# A game's program goes where Debian's policy puts games; the manual page
# and the menu entry name it there.
set(KESTRANE_GAMES_DIR games)
set(KESTRANE_PROGRAM ${CMAKE_INSTALL_PREFIX}/${KESTRANE_GAMES_DIR}/kestrane)

configure_file(${KESTRANE_DATA}/kestrane.6.in ${KESTRANE_SHARE}/kestrane.6 @ONLY)
configure_file(${KESTRANE_DATA}/kestrane.desktop.in ${KESTRANE_SHARE}/kestrane.desktop @ONLY)
configure_file(${KESTRANE_DATA}/${KESTRANE_APPSTREAM_ID}.metainfo.xml.in
  ${KESTRANE_SHARE}/${KESTRANE_APPSTREAM_ID}.metainfo.xml @ONLY)

kestrane_compress(${KESTRANE_SHARE}/kestrane.6 compressed)
kestrane_debian_docs(kestrane docs
  COPYRIGHT ${KESTRANE_DATA}/copyright
  CHANGELOG ${KESTRANE_DATA}/changelog
  DOCS ${PROJECT_SOURCE_DIR}/doc/KESTRANE.DOC ${PROJECT_SOURCE_DIR}/doc/KESTTECH.DOC)

# The icons: the first computer ship, drawn at each size by tools/ship_icon.
set(icon_arguments)
set(icons)
foreach(size ${KESTRANE_ICON_SIZES})
  set(dir ${KESTRANE_SHARE}/icons/hicolor/${size}x${size}/apps)
  file(MAKE_DIRECTORY ${dir})
  list(APPEND icon_arguments ${size} ${dir}/kestrane.png)
  list(APPEND icons ${dir}/kestrane.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND ship_icon ${icon_arguments}
  DEPENDS ship_icon
  COMMENT "Drawing the icons")
add_custom_target(kestrane_share ALL DEPENDS ${icons} ${compressed} ${docs})

kestrane_install_program(kestrane ${KESTRANE_GAMES_DIR})
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KESTRANE_SHARE}/kestrane.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(DIRECTORY ${KESTRANE_SHARE}/icons DESTINATION ${CMAKE_INSTALL_DATAROOTDIR})
install(FILES ${KESTRANE_SHARE}/${KESTRANE_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
