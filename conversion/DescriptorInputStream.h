#pragma once

#include <juce_core/juce_core.h>

/** Reads a file through a descriptor someone else owns, by position (pread), so
    that the descriptor's own offset is left alone and no name is looked up: what
    is read is the file that descriptor was opened on, whatever its name leads to
    meanwhile. The length is taken once, when the stream is made.
*/
class DescriptorInputStream : public juce::InputStream
{
public:
    /** Reads descriptor, which must outlive the stream. */
    explicit DescriptorInputStream (int descriptor);

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** True once a read has failed for a reason other than the end of the file. */
    bool hasFailed() const noexcept { return failed; }

private:
    const int descriptor;
    juce::int64 length = 0, position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DescriptorInputStream)
};
