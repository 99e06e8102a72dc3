/*
 * Hands the stream to OwnReader::open to be read as an Mpg123Reader.
 */
#include "screening/Mpg123Format.h"
#include "screening/Mpg123Reader.h"
#include "screening/OwnReader.h"

juce::AudioFormatReader* Mpg123Format::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return OwnReader::open<Mpg123Reader> (sourceStream, deleteStreamIfOpeningFails);
}
