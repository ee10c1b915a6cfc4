# Installing and packaging: `cmake --install <build> --prefix P` puts both
# programs in P/bin, the help files in P/share/krf (help/) and the manual
# pages in P/share/man/man1 (man/); `cpack -G DEB` in the build directory
# makes the Debian package krypsafe of the same files under /usr.
# Included by the top CMakeLists.txt after every folder has made its targets.

install(TARGETS postwrap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# krf finds the installed help files from where it runs: the share directory
# as a path from the bin directory, so a moved prefix and the package work.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(_krf_share_from_bin "${CMAKE_INSTALL_FULL_DATADIR}/krf")
else()
  file(RELATIVE_PATH _krf_share_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}"
       "/prefix/${CMAKE_INSTALL_DATADIR}/krf")
endif()
target_compile_definitions(krf_help PRIVATE KRF_HELP_SHARE_FROM_BIN="${_krf_share_from_bin}")

# The package.  Its dependencies come from the libraries the two programs
# really load (dpkg-shlibdeps): the C and C++ runtimes, ncurses and OpenSSL's
# libcrypto (the whole-file check's SHA-256).  OpenSSL's DES is used only by
# tests and benchmarks, which are not installed.
set(CPACK_PACKAGE_NAME krypsafe)
set(CPACK_PACKAGE_VENDOR "Krypsafe")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Krypsafe maintainers <maintainers@krypsafe.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen file encryption in a terminal, and a mail armour tool")
set(CPACK_PACKAGE_DESCRIPTION "krf is a keyboard-driven 80x25 terminal program that encrypts and decrypts
files at four levels, with a directory browser, batch runs, an overwriting
wipe, byte statistics, keyboard macros and on-line help.  Its levels are
weak by today's measure (see krf(1)): it is meant for casual protection
and for reading files made by earlier versions.
postwrap turns any file into CRC-checked text lines that survive mail, and
back.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
