#pragma once

#include "containers/ContainerWalk.h"

/** Reads as another stream, except for a few size fields in a file's header,
    which read as the input screening found them in the file: a file written to
    a pipe, or by a recorder that stopped before the end, leaves its sizes unset,
    and JUCE's readers then see no audio at all. A sample size below its
    container's (12 bits in 16) reads as the container's, which JUCE's readers
    then decode.
*/
class SizePatchedStream : public juce::InputStream
{
public:
    using Patch = ContainerWalk::Patch;

    SizePatchedStream (juce::InputStream* source, std::vector<Patch> patches);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SizePatchedStream)
};
