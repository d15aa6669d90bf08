# Installing and packaging: the program under bin, its manual page compressed
# under man1, and a Debian package made by CPack (cpack -G DEB in a build
# tree, or cpack --preset release).

# The manual page is compressed when the program is built, as Debian ships
# manual pages; -n leaves the name and time out, so the same page always gives
# the same bytes.
find_program(ZENTROCALC_GZIP gzip REQUIRED)
set(ZENTROCALC_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/zentrocalc.1.gz)
add_custom_command(OUTPUT ${ZENTROCALC_MAN_PAGE}
  COMMAND ${ZENTROCALC_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/zentrocalc.1 > ${ZENTROCALC_MAN_PAGE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/zentrocalc.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(zentrocalc_man_page ALL DEPENDS ${ZENTROCALC_MAN_PAGE})

install(TARGETS zentrocalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZENTROCALC_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrocalc)
set(CPACK_PACKAGE_VENDOR Zentrocalc)
set(CPACK_PACKAGE_CONTACT "Zentrocalc <info@zentrocalc.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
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
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"calcolatrice multifunzione a menu / menu-driven multi-tool calculator
Zentrocalc e' una calcolatrice interattiva a menu per il terminale, in
italiano: le quattro operazioni, potenze, radici, trigonometria, espressioni,
equazioni e sistemi lineari, conversione tra basi, massa grassa, massa molare
e legami covalenti, cifratura di file, codici e password casuali, grafici a
torta e a barre in testo.
.
Zentrocalc is an interactive, menu-driven calculator for the text terminal,
in Italian: arithmetic, powers, roots, trigonometry, expressions, equations
and linear systems, base conversion, body fat, molar mass and covalent bonds,
file encryption, random codes and passwords, and text pie and bar charts.")
include(CPack)
