# Installing and packaging: `cmake --install <build> --prefix P` puts the
# three programs in P/bin, the help files in P/share/krf (help/) and the manual
# pages in P/share/man/man1 (man/); `cpack -G DEB` in the build directory
# makes the Debian package krypsafe of the same files under /usr.
# Included by the top CMakeLists.txt after every folder has made its targets.

install(TARGETS postwrap krypsafe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# krf finds the installed help files from where it runs: the share directory
# as a path from the bin directory, so a moved prefix and the package work.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(_krf_share_from_bin "${CMAKE_INSTALL_FULL_DATADIR}/krf")
else()
  file(RELATIVE_PATH _krf_share_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}"
       "/prefix/${CMAKE_INSTALL_DATADIR}/krf")
endif()
target_compile_definitions(krf_help PRIVATE KRF_HELP_SHARE_FROM_BIN="${_krf_share_from_bin}")

# The licence and the package's history, where Debian keeps them:
# share/doc/krypsafe/copyright (the machine-readable form of LICENSE) and
# changelog.Debian.gz, compressed the Debian way.
set(KRF_DEB_VERSION ${PROJECT_VERSION})
set(_krf_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/krypsafe)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
find_program(KRF_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${KRF_GZIP} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(krf_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${_krf_doc_dir})

# The package.  Its dependencies come from the libraries the programs
# really load (dpkg-shlibdeps): the C and C++ runtimes, ncurses, libxxhash
# (the whole-file check) and OpenSSL's libcrypto (the age format).  Its
# version is the programs' version.
set(CPACK_PACKAGE_NAME krypsafe)
set(CPACK_PACKAGE_VENDOR "Krypsafe")
set(CPACK_PACKAGE_VERSION ${KRF_DEB_VERSION})
set(CPACK_PACKAGE_CONTACT "Krypsafe maintainers <maintainers@krypsafe.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal file encryption, its command line, and a mail armour tool")
set(CPACK_PACKAGE_DESCRIPTION "krf is a keyboard-driven 80x25 terminal program that encrypts and decrypts
files at four levels, with a directory browser, batch runs, an overwriting
wipe, byte statistics, keyboard macros and on-line help.  Its levels are
weak by today's measure (see krf(1)): it is meant for casual protection
and for reading files made by earlier versions.
krypsafe encrypts, decrypts and checks the same files from the command
line, for scripts and pipes.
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
