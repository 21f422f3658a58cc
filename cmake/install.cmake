# Installing the game as a desktop game (`cmake --install`) and its Debian
# package (CPack DEB). The layout is Debian's for games: the program in games/,
# its data in share/games/bramblebeat/; the desktop entry, icons, metainfo,
# manual page and documents where freedesktop and Debian look for them.
include(GNUInstallDirs)

set(BRAMBLEBEAT_INSTALL_BINDIR games)
set(BRAMBLEBEAT_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/games/bramblebeat")

# The web home and AppStream id the metainfo names: placeholders under a
# reserved domain until the project has a home of its own.
set(BRAMBLEBEAT_APP_ID "org.example.bramblebeat" CACHE STRING
  "AppStream component id: a reverse domain name the project controls")
set(BRAMBLEBEAT_HOMEPAGE "https://example.org/bramblebeat" CACHE STRING
  "The game's web page; the metainfo's screenshots are under its screenshots/")
set(BRAMBLEBEAT_MAINTAINER "The Bramblebeat developers <maintainers@users.noreply.c-seed-1c7dc8b9.example>")

# The game finds its installed data from its own folder, so a moved or
# unpacked install works wherever it lies.
file(RELATIVE_PATH bramblebeat_data_from_binary "${CMAKE_INSTALL_PREFIX}/${BRAMBLEBEAT_INSTALL_BINDIR}"
  "${CMAKE_INSTALL_PREFIX}/${BRAMBLEBEAT_INSTALL_DATADIR}")
set_property(SOURCE src/app/asset_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "BRAMBLEBEAT_DATA_FROM_BINARY=\"${bramblebeat_data_from_binary}/\"")

# Files made from packaging/ at configure time: the metainfo with its id and
# addresses, and the two documents Debian wants compressed (gzip -9n: no name
# or time stamp inside, so the package is the same from run to run).
set(packaging_dir "${PROJECT_BINARY_DIR}/packaging")
set(BRAMBLEBEAT_METAINFO "${packaging_dir}/${BRAMBLEBEAT_APP_ID}.metainfo.xml")
configure_file(packaging/bramblebeat.metainfo.xml.in "${BRAMBLEBEAT_METAINFO}" @ONLY)
configure_file(packaging/changelog.in "${packaging_dir}/changelog" @ONLY)
foreach(document IN ITEMS "${packaging_dir}/changelog" "${PROJECT_SOURCE_DIR}/packaging/bramblebeat.6")
  get_filename_component(name "${document}" NAME)
  execute_process(COMMAND gzip -9nc "${document}" OUTPUT_FILE "${packaging_dir}/${name}.gz"
    RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "could not compress ${document}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/bramblebeat.6)

install(TARGETS bramblebeat RUNTIME DESTINATION "${BRAMBLEBEAT_INSTALL_BINDIR}")
install(FILES asset/song.ogg asset/spritesheet.png DESTINATION "${BRAMBLEBEAT_INSTALL_DATADIR}")
install(FILES packaging/bramblebeat.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES "asset/icons/bramblebeat-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME bramblebeat.png)
endforeach()
install(FILES "${BRAMBLEBEAT_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${packaging_dir}/bramblebeat.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
# The copyright file carries the MIT licence in full, with raylib's terms for
# the parts of it linked into the program.
install(FILES packaging/copyright "${packaging_dir}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The Debian package. Its dependencies come from the program itself through
# dpkg-shlibdeps.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE bramblebeat_deb_architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE dpkg_result)
if(NOT dpkg_result EQUAL 0)
  set(bramblebeat_deb_architecture unknown)
endif()
set(BRAMBLEBEAT_DEB_FILE_NAME "bramblebeat_${PROJECT_VERSION}_${bramblebeat_deb_architecture}.deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bramblebeat)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Bramblebeat developers")
set(CPACK_PACKAGE_CONTACT "${BRAMBLEBEAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-button rhythm game with a drumming hedgehog")
# CPack puts the summary above this as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "One song plays; berries and burrs fly in toward a hedgehog on a tree stump,
and you press Z (or the left mouse button) for the small notes and X (or the
right mouse button) for the big ones as each arrives. Every press is graded
Perfect, Good or Bad; the results show the counts, the misses and the mean
timing error.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRAMBLEBEAT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${bramblebeat_deb_architecture}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens the OpenGL library only at run time, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
set(CPACK_DEBIAN_FILE_NAME "${BRAMBLEBEAT_DEB_FILE_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
