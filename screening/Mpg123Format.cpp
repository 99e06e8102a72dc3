#include "screening/Mpg123Format.h"
#include "screening/Mpg123Reader.h"

juce::AudioFormatReader* Mpg123Format::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Mpg123Reader> (sourceStream);

    if (reader->isOk())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}
