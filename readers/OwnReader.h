#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Opens one of the application's own readers as juce::AudioFormat::createReaderFor
    promises: the reader when it could read the stream's header, and otherwise
    nothing, with the stream deleted only when the caller asked for that.
*/
struct OwnReader
{
    template <typename Reader>
    static juce::AudioFormatReader* open (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        if (sourceStream == nullptr)
            return nullptr;

        auto reader = std::make_unique<Reader> (sourceStream);

        if (reader->isOk())
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }
};
