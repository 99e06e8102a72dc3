# Writes the desktop entry and the AppStream metainfo from their templates, run
# by the build (cmake -P) once the MIME type printer is built. The MIME types
# come from the input-type table, so a type added there reaches both files; the
# categories and keywords are listed here once for both.
#
# In: MIME_TYPES_PROGRAM, DESKTOP_ENTRY_IN/OUT, METAINFO_IN/OUT, QEN_APPSTREAM_ID.
set (categories AudioVideo Audio)
set (keywords audio sound music convert converter wav aiff flac mp3 ogg vorbis)

execute_process (COMMAND ${MIME_TYPES_PROGRAM} OUTPUT_VARIABLE mimeTypes COMMAND_ERROR_IS_FATAL ANY)
string (STRIP "${mimeTypes}" mimeTypes)
string (REPLACE "\n" ";" mimeTypes "${mimeTypes}")

if (NOT mimeTypes)
    message (FATAL_ERROR "${MIME_TYPES_PROGRAM} printed no MIME type")
endif()

# A desktop entry's list: every item followed by a semicolon.
function (desktop_list variable)
    list (JOIN ARGN ";" joined)
    set (${variable} "${joined};" PARENT_SCOPE)
endfunction()

# The metainfo's elements, one a line, indented as the template's.
function (metainfo_elements variable element)
    list (TRANSFORM ARGN PREPEND "    <${element}>")
    list (TRANSFORM ARGN APPEND "</${element}>")
    list (JOIN ARGN "\n" joined)
    set (${variable} "${joined}" PARENT_SCOPE)
endfunction()

desktop_list (QEN_DESKTOP_MIME_TYPES ${mimeTypes})
desktop_list (QEN_DESKTOP_CATEGORIES ${categories})
desktop_list (QEN_DESKTOP_KEYWORDS ${keywords})
metainfo_elements (QEN_METAINFO_MEDIATYPES mediatype ${mimeTypes})
metainfo_elements (QEN_METAINFO_CATEGORIES category ${categories})
metainfo_elements (QEN_METAINFO_KEYWORDS keyword ${keywords})

configure_file (${DESKTOP_ENTRY_IN} ${DESKTOP_ENTRY_OUT} @ONLY)
configure_file (${METAINFO_IN} ${METAINFO_OUT} @ONLY)
