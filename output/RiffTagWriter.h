#pragma once

#include "output/OutputFile.h"
#include "tags/TagSet.h"

namespace TagLib::RIFF::Info
{
    class Tag;
}

/** Writes a WAV or AIFF file with JUCE's writer, then adds the tags as an
    ID3v2.3 chunk after the sound (a WAV's text also as a LIST/INFO chunk, for
    the programs that read only that), rendered and placed by TagLib once the
    writer has completed the file's header. The chunks go last so that the
    sound, and the header's count of it, stay where the writer put them.

    TagLib works on a duplicate of the output's descriptor, which it closes;
    the file stays the OutputFile's, and becomes whole only when its tags are in.
*/
class RiffTagWriter : public juce::AudioFormatWriter
{
public:
    enum class Container
    {
        wav,
        aiff
    };

    RiffTagWriter (std::unique_ptr<juce::AudioFormatWriter> soundWriter, OutputFile& file, const TagSet& tags,
                   Container container);

    /** Completes the sound, then adds the tags; a failure to add them fails the file. */
    ~RiffTagWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;
    bool flush() override;

private:
    bool addTags();
    static void fillInfo (TagLib::RIFF::Info::Tag& info, const TagSet& tags);

    std::unique_ptr<juce::AudioFormatWriter> soundWriter;
    OutputFile& file;
    const TagSet tags;
    const Container container;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffTagWriter)
};
