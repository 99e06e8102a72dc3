#pragma once

#include "conversion/Converter.h"

/** Opens readers for input files, and keeps from JUCE's readers what they would
    mishandle: files that are not regular files, and containers whose structure
    would make a reader crash, hang, exhaust memory or run past the audio.
*/
class InputScreen
{
public:
    /** A reader for the file with the registry's format for the type code, or
        nullptr when the file cannot or must not be read.
    */
    static std::unique_ptr<juce::AudioFormatReader> openReader (Converter& registry, const juce::File& file, int type);
};
