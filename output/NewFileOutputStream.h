#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A buffered output stream on a file that it creates itself.

    The file is created exclusively (O_CREAT | O_EXCL): the stream never opens,
    appends to or truncates a file that exists already, nor one that appears
    while it is being created, and it does not follow a symbolic link.
    Unlike juce::FileOutputStream, flush() hands the buffer to the system
    without forcing it to the disk.

    Once a write has failed (the disk is full, say) the file is unfinished, its
    header never completed: the stream removes it when it is deleted.
*/
class NewFileOutputStream : public juce::OutputStream
{
public:
    explicit NewFileOutputStream (const juce::File& fileToCreate);
    ~NewFileOutputStream() override;

    /** True when the file was created and is open for writing. */
    bool openedOk() const noexcept          { return handle >= 0; }

    /** True when creating failed only because something of that name exists. */
    bool failedOnExistingName() const noexcept { return nameTaken; }

    const juce::File& getFile() const noexcept { return file; }

    /** The open file, for a writer that hands it to another process. */
    int getHandle() const noexcept          { return handle; }

    /** Marks the file unfinished, as a failed write does: it is removed when the
        stream is deleted. For a writer whose encoder failed on the file.
    */
    void markUnfinished() noexcept          { failed = true; }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

    static constexpr size_t bufferSize = 16384;

private:
    bool writeBuffer();
    bool writeToFile (const char* data, size_t numBytes);
    void removeUnfinishedFile();

    const juce::File file;
    int handle = -1;
    bool nameTaken = false;
    bool failed = false;
    juce::HeapBlock<char> buffer { bufferSize };
    size_t bytesInBuffer = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewFileOutputStream)
};
