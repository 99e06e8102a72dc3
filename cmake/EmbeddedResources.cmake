# The embedded pictures (namespace BinaryData) and fonts (namespace qen), turned
# into arrays by JUCE's binary-data tool, each named after its file.
juce_add_binary_data (qen_pictures NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES
    ${CMAKE_SOURCE_DIR}/resources/logo.png
    ${CMAKE_SOURCE_DIR}/resources/icons/not_supported.svg
    ${CMAKE_SOURCE_DIR}/resources/icons/add.svg)

juce_add_binary_data (qen_font_data NAMESPACE qen HEADER_NAME QenFontData.h SOURCES
    ${CMAKE_SOURCE_DIR}/resources/fonts/SpartanMB-Regular.ttf
    ${CMAKE_SOURCE_DIR}/resources/fonts/SpartanMB-SemiBold.ttf
    ${CMAKE_SOURCE_DIR}/resources/fonts/SpartanMB-Bold.ttf
    ${CMAKE_SOURCE_DIR}/resources/fonts/SpartanMB-ExtraBold.ttf)

add_library (qen_embedded_resources INTERFACE)
target_link_libraries (qen_embedded_resources INTERFACE qen_pictures qen_font_data)
set_target_properties (qen_pictures qen_font_data PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
