/*
 * Builds the tag-carrying Ogg Vorbis writer, returning a VorbisWriter only when it reports itself
 * ok and nullptr otherwise.
 */
#include "audioformats/VorbisFormat.h"
#include "output/VorbisWriter.h"

juce::AudioFormatWriter* VorbisFormat::createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                              unsigned int numberOfChannels, int bitsPerSample,
                                                              int qualityOptionIndex, const TagSet& tags)
{
    // A null stream gives no writer, and none is constructed.
    if (streamToWriteTo == nullptr)
        return nullptr;

    auto writer = std::make_unique<VorbisWriter> (streamToWriteTo, sampleRate, numberOfChannels, (unsigned int) bitsPerSample,
                                                  qualityOptionIndex, tags);

    // The unique_ptr deletes a writer that is not ok; release hands a working one to the caller.
    return writer->isOk() ? writer.release() : nullptr;
}
