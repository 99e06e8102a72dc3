#pragma once

#include "output/OutputFileStream.h"

#include <sys/types.h>

/** Writes MP3 through the lame encoder, run as a child process that takes raw
    PCM on its standard input and writes into the output file it is handed as
    its standard output. Every block goes down the pipe as it is written, so
    the encoder works while the source is read, and a write returns only once
    the pipe has room: the frames written so far track the encoder.

    The encoder lives as long as the writer, across a cancelled batch too: it
    waits for the rest of its input. Deleting the writer finishes the file: the
    encoder's input is closed and the writer waits for it to exit; unless it
    exited with status 0 the OutputFile fails, with the reason. An abandoned
    OutputFile is not finished: the encoder is ended at once (SIGKILL, then
    reaped), as it is whenever it fails.
*/
class LamePipeWriter : public juce::AudioFormatWriter
{
public:
    /** Starts the encoder, with the encoding arguments, on destination's open
        file; the writer owns destination, as every writer owns its stream.
        bitsPerSample is 16 or 24. A failure to start fails the OutputFile and
        every write.
    */
    LamePipeWriter (OutputFileStream* destination, const juce::File& encoder, const juce::StringArray& encodingArguments,
                    double sampleRate, unsigned int bitsPerSample);
    ~LamePipeWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

    /** The encoder's input buffer asked for: far more than the engine's pause
        between two blocks lets the encoder take, so that it never runs dry.
    */
    static constexpr int pipeBytes = 1 << 20;

    /** How long the encoder may take nothing and not exit before it is taken as hung. */
    static constexpr int stallMilliseconds = 20000;
    static constexpr int pollMilliseconds = 5;

private:
    void start (const juce::StringArray& arguments, int outputHandle);
    bool writeToEncoder (const char* data, size_t numBytes);
    void finishEncoding();
    void endEncoder();
    bool hasExited() const;

    /** Waits while the encoder reads what the pipe holds; true when it has
        ended with some of its input unread.
    */
    bool leftInputUnread() const;
    bool waitForExit (int timeoutMilliseconds);
    void stopEncoder();
    void closeInput();
    void fail (const juce::String& reason);
    juce::String describeExit (int status) const;

    OutputFile& file;
    pid_t encoderProcess = -1;
    int processHandle = -1;
    int input = -1;
    juce::HeapBlock<char> interleaved;
    size_t interleavedCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LamePipeWriter)
};
