# What `cmake --install` puts where a Debian system finds it, and the .deb that
# holds it all (built by scripts/package.sh).
include (GNUInstallDirs)

install (TARGETS qenConverter qenconvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install (FILES resources/qenConverter.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install (FILES resources/qenConverter.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the copyright notice and a changelog beside every package's
# files, and manual pages compressed with gzip -9n (reproducible).
set (QEN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qenconverter)
install (FILES packaging/copyright DESTINATION ${QEN_DOC_DIR})

find_program (GZIP_PROGRAM gzip REQUIRED)

function (qen_install_gzipped source destination)
    get_filename_component (name ${source} NAME)
    get_filename_component (source ${source} ABSOLUTE)
    set (gzipped ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command (OUTPUT ${gzipped}
                        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
                        COMMAND sh -c "${GZIP_PROGRAM} -9nc '${source}' > '${gzipped}'"
                        DEPENDS ${source}
                        VERBATIM)
    string (MAKE_C_IDENTIFIER ${name} target)
    add_custom_target (gzip_${target} ALL DEPENDS ${gzipped})
    install (FILES ${gzipped} DESTINATION ${destination})
endfunction()

configure_file (packaging/qenConverter.1 ${CMAKE_CURRENT_BINARY_DIR}/packaging/qenConverter.1 @ONLY)
qen_install_gzipped (${CMAKE_CURRENT_BINARY_DIR}/packaging/qenConverter.1 ${CMAKE_INSTALL_MANDIR}/man1)
configure_file (packaging/qenconvert.1 ${CMAKE_CURRENT_BINARY_DIR}/packaging/qenconvert.1 @ONLY)
qen_install_gzipped (${CMAKE_CURRENT_BINARY_DIR}/packaging/qenconvert.1 ${CMAKE_INSTALL_MANDIR}/man1)

configure_file (packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
qen_install_gzipped (${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog ${QEN_DOC_DIR})

#==============================================================================
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME qenconverter)
set (CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set (CPACK_PACKAGE_CONTACT "qenConverter developers <qenconverter@users.noreply.invalid>")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch audio file converter, desktop and command line")
set (CPACK_PACKAGE_DESCRIPTION
"Converts batches of WAV, AIFF, FLAC, MP3 and Ogg Vorbis files to 16- or 24-bit
WAV or AIFF, MP3 at 128, 192 or 320 kbit/s, Ogg Vorbis at 128, 192 or 320
kbit/s, or FLAC at low, medium or high compression. qenConverter is a window
that files and folders are dropped on; qenconvert is the same converter on the
command line, converting several files at once on every core.")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES TRUE)

# The linked libraries are found by dpkg-shlibdeps (libX11 among them: the window
# placement links it). What the program loads only at run time is named here: the
# other X11 libraries JUCE opens with dlopen, the font configuration and a font
# its text falls back on, and the folder chooser.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS
     "libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, fontconfig-config, fonts-dejavu-core, zenity")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS lame)

include (CPack)
