#pragma once

#include "output/NewFileOutputStream.h"

#include <sys/types.h>

/** Writes MP3 through the lame encoder, run as a child process that takes raw
    PCM on its standard input and writes into the output file it is handed as
    its standard output. Every block goes down the pipe as it is written, so
    the encoder works while the source is read, and a write returns only once
    the pipe has room: the frames written so far track the encoder.

    The encoder lives as long as the writer. Deleting the writer finishes the
    file: the encoder's input is closed and the writer waits for it to exit.
    When it did not exit with status 0 the output is marked unfinished, so that
    its stream removes it. abandon() ends the encoder at once instead.
*/
class LamePipeWriter : public juce::AudioFormatWriter
{
public:
    /** Starts the encoder, with the encoding arguments, on destination's open
        file; the writer owns destination, as every writer owns its stream.
        bitsPerSample is 16 or 24. A failure to start shows in getFailure() and
        in every write.
    */
    LamePipeWriter (NewFileOutputStream* destination, const juce::File& encoder, const juce::StringArray& encodingArguments,
                    double sampleRate, unsigned int bitsPerSample);
    ~LamePipeWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

    /** Closes the encoder's input and waits for it to exit; true when it exited
        with status 0, which makes the output a whole MP3.
    */
    bool finish();

    /** Ends the encoder with a signal and reaps it: the output will not be completed. */
    void abandon();

    /** Why the output failed, in words for the user; empty while nothing failed. */
    const juce::String& getFailure() const noexcept { return failure; }

    /** The encoder's input buffer asked for: far more than the engine's pause
        between two blocks lets the encoder take, so that it never runs dry.
    */
    static constexpr int pipeBytes = 1 << 20;

    /** How long the encoder may take nothing and not exit before it is taken as hung. */
    static constexpr int stallMilliseconds = 20000;

private:
    void start (const juce::StringArray& arguments, int outputHandle);
    bool writeToEncoder (const char* data, size_t numBytes);
    void takeExitOfEncoderThatLeft();
    void endEncoder();
    bool waitForExit (int timeoutMilliseconds);
    void stopEncoder();
    void closeInput();
    void fail (const juce::String& reason);

    NewFileOutputStream& file;
    pid_t encoderProcess = -1;
    int processHandle = -1;
    int input = -1;
    juce::String failure;
    juce::HeapBlock<char> interleaved;
    size_t interleavedCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LamePipeWriter)
};
