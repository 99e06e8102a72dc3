/*
 * Opens MP3 input through Mpg123Reader, handing the stream and its delete-on-failure flag to
 * OwnReader::open.
 */
#include "audioformats/Mpg123Format.h"
#include "readers/Mpg123Reader.h"
#include "readers/OwnReader.h"

juce::AudioFormatReader* Mpg123Format::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return OwnReader::open<Mpg123Reader> (sourceStream, deleteStreamIfOpeningFails);
}
