#pragma once

#include "output/OutputFile.h"

/** A buffered output stream into an OutputFile, which stays owned by its creator
    and must outlive the stream.

    Unlike juce::FileOutputStream, flush() hands the buffer to the system without
    forcing it to the disk: the file is synced once, when it is committed. Every
    megabyte written, the system is asked to start writing it out, so that the
    sync does not find the whole file waiting.

    A write that fails (the disk is full, say) marks the file failed with its
    reason; from then on, as once the file is abandoned, every write is refused,
    so that a writer being deleted finishes without touching the disk.
*/
class OutputFileStream : public juce::OutputStream
{
public:
    explicit OutputFileStream (OutputFile& fileToWrite);
    ~OutputFileStream() override;

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

    /** The file written, for a writer that hands it to an encoder of its own. */
    OutputFile& getOutputFile() const noexcept { return output; }

    static constexpr size_t bufferSize = 1 << 18, writebackBytes = 1 << 20;

private:
    bool canWrite() const noexcept { return output.isOpen() && ! output.hasFailed(); }
    bool writeBuffer();
    bool writeToFile (const char* data, size_t numBytes);
    void startWriteback();

    OutputFile& output;
    juce::HeapBlock<char> buffer { bufferSize };
    size_t bytesInBuffer = 0, unsentBytes = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputFileStream)
};
