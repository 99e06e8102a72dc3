#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** One run of the decoding helper (qen-decoder) on an open source file, its
    standard output read as a stream. The helper gets the source as its
    standard input, /dev/null for its diagnostics and nothing else of ours; it
    is killed and reaped when the run is deleted, whatever it is doing.

    A read waits at most stallMilliseconds for data: a helper that sends
    nothing for that long is taken as hung, killed, and its output ends.
*/
class DecoderProcess : public juce::InputStream
{
public:
    /** Starts the helper with its arguments ("decode", and a length counted
        before) on sourceDescriptor, which stays the caller's. Check hasStarted().
    */
    DecoderProcess (const juce::File& helper, const juce::StringArray& arguments, int sourceDescriptor);
    ~DecoderProcess() override;

    bool hasStarted() const { return process > 0; }

    /** Waits for the helper to end once its output has been read, and says why it
        failed, in words for the file list; empty when it exited with status 0.
    */
    juce::String finish();

    //==============================================================================
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return output < 0; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    /** How long the helper may send nothing before it is taken as hung: long
        enough for it to count the frames of an hour's sound it must decode.
    */
    static constexpr int stallMilliseconds = 60000;

    /** The pipe's size asked for: a few of the engine's blocks. */
    static constexpr int pipeBytes = 1 << 20;

private:
    void stop();
    void closeOutput();
    juce::String reap();

    pid_t process = -1;
    int output = -1;
    juce::int64 position = 0;
    bool stalled = false;
    juce::String startFailure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecoderProcess)
};
