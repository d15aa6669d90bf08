# Installing and packaging: the program under bin, its manual page compressed
# under man1, the copyright (in Debian's machine-readable form) and the
# changelog under share/doc/zentrocalc, the information pages under
# share/zentrocalc/pages, and
# a Debian package made by CPack (cpack -G DEB in a build tree, or cpack
# --preset release).

# The manual page and the Debian changelog are compressed when the program is
# built, as Debian ships them; -n leaves the name and time out, so the same
# file always gives the same bytes.
find_program(ZENTROCALC_GZIP gzip REQUIRED)
function(zentrocalc_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZENTROCALC_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()
set(ZENTROCALC_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/zentrocalc.1.gz)
set(ZENTROCALC_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
zentrocalc_compress(${CMAKE_CURRENT_SOURCE_DIR}/man/zentrocalc.1 ${ZENTROCALC_MAN_PAGE})
zentrocalc_compress(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.Debian
  ${ZENTROCALC_CHANGELOG})
add_custom_target(zentrocalc_docs ALL DEPENDS ${ZENTROCALC_MAN_PAGE} ${ZENTROCALC_CHANGELOG})

# The information pages, shown at a terminal where no browser opens them: in
# share/zentrocalc/pages of the prefix, where the program looks for them
# from its own folder (../share), and copied into the build tree's
# share/zentrocalc/pages, which the programs built in the tree's top folder
# find inside it and those in tests/ at ../share.
set(ZENTROCALC_PAGES feedback.txt privacy.txt terms-and-conditions.txt program-information.txt)
foreach(page ${ZENTROCALC_PAGES})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/pages/${page}
    ${CMAKE_CURRENT_BINARY_DIR}/share/zentrocalc/pages/${page} COPYONLY)
  install(FILES pages/${page} DESTINATION ${CMAKE_INSTALL_DATADIR}/zentrocalc/pages)
endforeach()

# `cmake --install BUILD --strip` (or the install/strip target) strips the
# program; the package strips it anyway.
install(TARGETS zentrocalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compilers' version strings in the .comment section say nothing a user
# needs and differ from one compiler release to the next; Debian's packages
# leave them out, and so does every install, stripped or not.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zentrocalc\"
    COMMAND_ERROR_IS_FATAL ANY)")
endif()
install(FILES ${ZENTROCALC_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright and licence terms in Debian's machine-readable form
# (packaging/copyright.in): the licence's text is the whole of COPYRIGHT,
# each line indented by a space and an empty one written " .". Made when the
# build is configured, again whenever COPYRIGHT changes.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/COPYRIGHT ZENTROCALC_LICENCE_TEXT)
string(REGEX REPLACE "\n+$" "" ZENTROCALC_LICENCE_TEXT "${ZENTROCALC_LICENCE_TEXT}")
string(REPLACE "\n" "\n " ZENTROCALC_LICENCE_TEXT " ${ZENTROCALC_LICENCE_TEXT}")
string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" ZENTROCALC_LICENCE_TEXT "${ZENTROCALC_LICENCE_TEXT}")
configure_file(packaging/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/COPYRIGHT)
# It and the package's changelog go in the program's documentation folder.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${ZENTROCALC_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrocalc)
set(CPACK_PACKAGE_VENDOR Zentrocalc)
set(CPACK_PACKAGE_CONTACT "Zentrocalc <info@zentrocalc.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# NAME_VERSION-REVISION_ARCH.deb: the Debian revision, 1 for the first
# package of an upstream version, must match the top entry of
# packaging/changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zentrocalc <info@zentrocalc.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zentrocalc.example)
# The libraries it links, found by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web pages of "helpsite" and "i" open through a command named open,
# which can be a link to xdg-open.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xdg-utils)
# The Debian form: a short English synopsis, which CPack puts on the
# Description line, then the long description, paragraphs apart.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu-driven multi-tool calculator for the text terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Zentrocalc is an interactive, menu-driven calculator for the text terminal:
at its prompt a one-character command runs the four operations, powers,
roots, trigonometry, expressions, first- and second-degree equations and
linear systems, base conversion, a body-fat estimate, molar mass and
covalent bonds, file encryption with a key of letters, random codes and
passwords, or pie and bar charts drawn as text.

Every prompt and message of the program is in Italian. The command lines
typed are kept in a history file in the working directory.")
# The date of the package's files, from the changelog (package_date.cmake.in).
set(ZENTROCALC_CHANGELOG_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.Debian)
configure_file(cmake/package_date.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/package_date.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package_date.cmake)
include(CPack)
