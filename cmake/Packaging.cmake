# What `cmake --install` puts where a Debian system finds it, and the .deb
# packages that hold it (built by scripts/package.sh), one per install component:
#   cli      -> qenconvert: the command line, for servers without a desktop;
#   window   -> qenconverter: the window, with what a desktop and a software centre read;
#   decoder  -> qenconverter-decoder: the decoder helper, when its target is built.
# Each component is packaged apart, so dpkg-shlibdeps sees only that package's files.
include (GNUInstallDirs)

set (QEN_APPSTREAM_ID org.qenconverter.qenconverter)

install (TARGETS qenconvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install (TARGETS qenConverter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
install (FILES resources/qenConverter.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)

# Everything the packages hold, for scripts/package.sh to build without the
# tests and benchmarks.
add_custom_target (packaged)

find_program (GZIP_PROGRAM gzip REQUIRED)

# Debian wants manual pages and changelogs compressed with gzip -9n (reproducible).
function (qen_gzip source gzipped)
    get_filename_component (name ${source} NAME)
    set (output ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command (OUTPUT ${output}
                        COMMAND sh -c "${GZIP_PROGRAM} -9nc '${source}' > '${output}'"
                        DEPENDS ${source}
                        VERBATIM)
    string (MAKE_C_IDENTIFIER ${name} target)
    add_custom_target (gzip_${target} ALL DEPENDS ${output})
    add_dependencies (packaged gzip_${target})
    set (${gzipped} ${output} PARENT_SCOPE)
endfunction()

function (qen_install_manual_page program component)
    configure_file (packaging/${program}.1 ${CMAKE_CURRENT_BINARY_DIR}/packaging/${program}.1 @ONLY)
    qen_gzip (${CMAKE_CURRENT_BINARY_DIR}/packaging/${program}.1 gzipped)
    install (FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

qen_install_manual_page (qenconvert cli)
qen_install_manual_page (qenConverter window)

#==============================================================================
# The desktop entry and the metainfo declare the MIME types of the input-type
# table, printed at build time, so that one list reaches both.
add_executable (qen-mime-types packaging/PrintMimeTypes.cpp)
target_link_libraries (qen-mime-types PRIVATE qen_formats)

set (QEN_DESKTOP_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/packaging/qenConverter.desktop)
set (QEN_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/packaging/${QEN_APPSTREAM_ID}.metainfo.xml)
add_custom_command (OUTPUT ${QEN_DESKTOP_ENTRY} ${QEN_METAINFO}
                    COMMAND ${CMAKE_COMMAND}
                            -DMIME_TYPES_PROGRAM=$<TARGET_FILE:qen-mime-types>
                            -DQEN_APPSTREAM_ID=${QEN_APPSTREAM_ID}
                            -DDESKTOP_ENTRY_IN=${CMAKE_CURRENT_SOURCE_DIR}/packaging/qenConverter.desktop.in
                            -DDESKTOP_ENTRY_OUT=${QEN_DESKTOP_ENTRY}
                            -DMETAINFO_IN=${CMAKE_CURRENT_SOURCE_DIR}/packaging/qenconverter.metainfo.xml.in
                            -DMETAINFO_OUT=${QEN_METAINFO}
                            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/WriteDesktopFiles.cmake
                    DEPENDS qen-mime-types packaging/qenConverter.desktop.in packaging/qenconverter.metainfo.xml.in
                            cmake/WriteDesktopFiles.cmake
                    VERBATIM)
add_custom_target (desktop_files ALL DEPENDS ${QEN_DESKTOP_ENTRY} ${QEN_METAINFO})
add_dependencies (packaged desktop_files)
install (FILES ${QEN_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
install (FILES ${QEN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

#==============================================================================
# Debian wants the copyright notice and the changelog in every package's own
# documentation folder.
configure_file (packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
qen_gzip (${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog QEN_CHANGELOG)

set (CPACK_DEBIAN_CLI_PACKAGE_NAME qenconvert)
set (CPACK_DEBIAN_WINDOW_PACKAGE_NAME qenconverter)
set (CPACK_DEBIAN_DECODER_PACKAGE_NAME qenconverter-decoder)

set (components cli window)
set (programs qenconvert qenConverter)
if (TARGET qen-decoder)
    list (APPEND components decoder)
    list (APPEND programs qen-decoder)
endif()

# The packaged programs resolve their library symbols as they start, so that
# their relocations can be made read-only (Debian's hardening).
foreach (program ${programs})
    target_link_options (${program} PRIVATE LINKER:-z,relro,-z,now)
    add_dependencies (packaged ${program})
endforeach()

foreach (component ${components})
    string (TOUPPER ${component} COMPONENT)
    install (FILES packaging/copyright ${QEN_CHANGELOG}
             DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME}
             COMPONENT ${component})
endforeach()

#==============================================================================
set (CPACK_GENERATOR DEB)
set (CPACK_DEB_COMPONENT_INSTALL ON)
set (CPACK_COMPONENTS_ALL ${components})
set (CPACK_PACKAGE_NAME qenconverter)
set (CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set (CPACK_PACKAGE_CONTACT "qenConverter developers <qenconverter@users.noreply.invalid>")
set (CPACK_DEBIAN_PACKAGE_SOURCE qenconverter)
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES TRUE)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The MP3 outputs are libmp3lame's, which dpkg-shlibdeps finds: no encoder
# program is recommended.
set (recommends "")
if (TARGET qen-decoder)
    # The programs and the helper speak a protocol of their own version.
    set (recommends "qenconverter-decoder (= ${PROJECT_VERSION})")
endif()

set (formats "WAV, AIFF, FLAC, MP3 and Ogg Vorbis files to 16- or 24-bit
WAV or AIFF, MP3 at 128, 192 or 320 kbit/s, Ogg Vorbis at 128, 192 or
320 kbit/s, or FLAC at low, medium or high compression.")

# Both programs run the decoder helper when it is installed, and load no other
# library than they link: the command line needs
# nothing named by hand. Version 1.0.2 of qenconverter held qenconvert and its
# manual page.
set (CPACK_DEBIAN_CLI_DESCRIPTION
"batch audio file converter for the command line
Converts ${formats}
qenconvert converts several files at once, one on each core, and needs no
display: this package is what a server without a desktop installs.")
set (CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS ${recommends})
set (CPACK_DEBIAN_CLI_PACKAGE_BREAKS "qenconverter (<< 1.1.0~)")
set (CPACK_DEBIAN_CLI_PACKAGE_REPLACES "qenconverter (<< 1.1.0~)")

# The window's linked libraries are found by dpkg-shlibdeps (libX11 among them:
# the window placement links it). What it loads only at run time is named here:
# the other X11 libraries JUCE opens with dlopen, the font configuration and a
# font its text falls back on, and the folder chooser.
set (CPACK_DEBIAN_WINDOW_DESCRIPTION
"batch audio file converter for the desktop
Converts ${formats}
Files and folders are dropped on its window, or opened with it from a file
manager; a folder's tree is kept below the destination.")
set (CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
     "libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, fontconfig-config, fonts-dejavu-core, zenity")
set (CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS ${recommends})

set (CPACK_DEBIAN_DECODER_DESCRIPTION
"decoder helper for qenConverter: M4A, Opus, WebM, WMA and more
Decodes, with FFmpeg's libraries, the audio files that qenConverter and
qenconvert do not read themselves, so that both convert them too.")

include (CPack)
