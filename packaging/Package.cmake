# CPack settings: `cpack -G DEB` in the build directory makes
# mervolat_<version>_<arch>.deb from the install rules of Install.cmake.
# MERVOLAT_PACKAGE_MAINTAINER and MERVOLAT_HOMEPAGE come from CMakeLists.txt.
set(CPACK_PACKAGE_NAME mervolat)
set(CPACK_PACKAGE_VERSION ${CMAKE_PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "mervolat developers")
set(CPACK_PACKAGE_CONTACT ${MERVOLAT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console window for a command")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "mervolat runs a command in a window of its own on the desktop: a read-only\n"
  "pane shows what the command writes to standard output and standard error,\n"
  "and a one-line input field below sends each line typed there to the\n"
  "command's standard input.  It is no terminal emulator: output is plain\n"
  "text in a scrolling view and input goes line by line, which suits builds,\n"
  "log watchers, interpreters and shells that need no terminal.  The window\n"
  "remembers its place, fonts and colours.")
set(CPACK_GENERATOR DEB)
# Debug information stays in the build tree; the package gets stripped programs.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME mervolat)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mervolat_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MERVOLAT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MERVOLAT_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The libraries the programs link come from dpkg-shlibdeps, with the versions
# the build machine's libraries need; without it they are named by hand.
# The fonts are no library, so they are always named: the window needs a
# monospace and a sans face to start with.  So are the libraries loaded with
# dlopen when first used (HarfBuzz for shaping, libdbus for the session
# bus), which dpkg-shlibdeps cannot see.
find_program(MERVOLAT_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(MERVOLAT_DPKG_SHLIBDEPS)
if(MERVOLAT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libharfbuzz0b, libdbus-1-3")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  if(MERVOLAT_HOST STREQUAL "sdl")
    set(desktop_package libsdl2-2.0-0)
  else()
    set(desktop_package libx11-6)
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, ${desktop_package}, libfreetype6, libfontconfig1, libsqlite3-0, libharfbuzz0b, libdbus-1-3, fonts-dejavu-core")
endif()

# A source package of the tree leaves out build trees and version control.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/__pycache__/")

include(CPack)
