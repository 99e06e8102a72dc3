#pragma once

#include "decoding_client/DecoderService.h"
#include "decoding_client/RingInput.h"

/** One decode by the decoding helper (qen-decoder) of an open source file, its
    output read as a stream. The child that decodes gets the source, the ring
    its output goes through and nothing else of ours; it is killed and its end
    awaited when the run is deleted, whatever it is doing.

    A read waits at most stallMilliseconds for data: a helper that sends
    nothing for that long is taken as hung, killed, and its output ends.
*/
class DecoderProcess : public juce::InputStream
{
public:
    /** Asks the service to decode sourceDescriptor, which stays the caller's;
        countedFrames, when not negative, is a length found before.
    */
    DecoderProcess (DecoderService& service, int sourceDescriptor, juce::int64 countedFrames);
    ~DecoderProcess() override;

    /** Waits for the helper to end once its output has been read, and says why it
        failed, as the clause that ends a message ("the decoder was killed
        (signal 9)"); empty when it exited with status 0.
    */
    juce::String finish();

    /** The frames the helper said its sound ended with, once it did; -1 before. */
    juce::int64 getEndedFrames() const;

    //==============================================================================
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return output == nullptr || output->hasEnded(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    /** How long the helper may send nothing before it is taken as hung: long
        enough for it to count the frames of an hour's sound it must decode.
    */
    static constexpr int stallMilliseconds = 60000;

    /** How long a decode that said its sound ended may take to exit. */
    static constexpr int exitMilliseconds = 5000;

private:
    void stop();
    juce::String awaitEnd();

    std::unique_ptr<RingInput> output;
    int end = -1;
    juce::int64 position = 0;
    juce::String startFailure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecoderProcess)
};
