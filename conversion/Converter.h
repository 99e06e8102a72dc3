#pragma once

#include "conversion/ConversionList.h"
#include "conversion/ReadBack.h"
#include "formats/FormatRegistry.h"
#include "output/OutputFactory.h"

/** The conversion engine: the batch that converts the files of a list, one
    after another, on its own thread, with the formats of the registry it is
    given.

    Each output takes its final name only once it is complete (OutputFile) and,
    unless reading back is turned off, has been read back from the disk and
    found to hold what was written (ReadBack), in slices of its own after the
    writing; the engine records in the list which entries were converted and why the others
    failed. An output whose source cannot be read to its end (a file that
    shrank, an I/O error, damaged lossless data) fails, with the time where
    reading stopped. Converted entries leave the list when the batch ends or is
    cancelled; failed ones stay, with their reasons.
*/
class Converter : private juce::TimeSliceClient
{
public:
    /** The rests, in milliseconds, the engine's thread takes between its slices. */
    struct Pacing
    {
        int afterBlock;
        int afterOpening;
    };

    /** The window's engine gives the desktop its machine back between blocks and files. */
    static constexpr Pacing windowPacing { 5, 150 };

    /** The command line's and the tests' engines run on without rests. */
    static constexpr Pacing noPacing { 0, 0 };

    Converter (const FormatRegistry& registry, Pacing pacing);
    ~Converter() override;

    //==============================================================================
    /** Whether a batch's outputs carry their sources' tags, or are written bare
        (for a recording one does not want to share with its tags).
    */
    enum class Tags
    {
        carried,
        dropped
    };

    /** What an output of a batch carries of its source's tags, read by reader. */
    static TagSet tagsToCarry (const juce::AudioFormatReader& reader, Tags tags);

    /** Starts converting the entries of list into destination with the output
        choice, on the engine's thread, which is started when needed. Only while
        no batch runs; isConverting() is true from here until the batch ends or
        is cancelled.
    */
    void startBatch (ConversionList& list, const juce::File& destination, int choice, Tags tags = Tags::carried);

    /** What startBatch does but for the thread: the batch is set up, and the
        caller calls runSlice itself until it returns a negative number.
    */
    void setUpBatch (ConversionList& list, const juce::File& destination, int choice, Tags tags = Tags::carried);

    /** One step of the batch: a block converted, a file opened, or the end. The
        rest to take before the next step, in milliseconds; negative when the
        batch has ended.
    */
    int runSlice();

    /** Stops the batch after the block in progress; the converted entries leave
        the list. The interrupted output stays open under its partial name, so
        that the next batch completes it first, into the folder and output it
        was begun with.
    */
    void cancelBatch();

    /** Told of entries removed from the list while no batch runs: an output
        interrupted by a cancel whose source is among them is not resumed, and is
        removed.
    */
    void sourcesRemoved (const juce::Array<juce::File>& sources);

    /** Whether each output is read back before it takes its final name; on
        unless turned off. Only while no batch runs.
    */
    void setReadingBack (bool shouldReadBack) { readingBack = shouldReadBack; }

    /** A test's way in: called with each output after its writer has finished
        and its data is synced, just before it is read back. Only while no batch runs.
    */
    void setBeforeReadBack (std::function<void (OutputFile&)> call) { beforeReadBack = std::move (call); }

    //==============================================================================
    // Safe to ask from any thread while a batch runs.

    bool isConverting() const noexcept { return converting; }

    /** The share of the current file converted, 0 to 1 (1 for an empty file);
        its reading back is the last part of it.
    */
    float getFileProgress() const noexcept;

    /** The share of a file's progress its writing shows when it is read back
        after; the reading back shows the rest. Decoding takes less time than encoding.
    */
    static constexpr float writingShare = 0.8f;

    /** The share of a file of length frames that done frames are; 1 for an empty file. */
    static float getProgressOf (juce::int64 done, juce::int64 length) noexcept;

    /** The frames of the current file converted so far, and its length. */
    juce::int64 getFramesDone() const noexcept { return position; }
    juce::int64 getFileLength() const noexcept { return lengthInSamples; }

    /** True while the current output is read back. */
    bool isCheckingOutput() const noexcept { return checking; }

    /** The index in the list of the file being converted; -1 before the first. */
    int getFileIndex() const noexcept { return fileIndex; }

    /** The number of entries of the batch's list; 0 before the first batch. */
    int getNumFiles() const;

    /** The output completed last, under its final name. Only once the batch has ended. */
    juce::File getLastOutput() const { return lastOutput; }

    /** The frames of one block, the most converted per slice. */
    static constexpr int blockFrames = 65536;

private:
    int useTimeSlice() override;
    int convertBlock();
    int checkBlock();
    int openNextFile();
    int endBatch();
    juce::String describeReadFailure() const;
    void finishOutput (bool everyBlockWritten);
    void settleOutput();
    void abandonOutput();
    void stopWork();

    const FormatRegistry& registry;
    const Pacing pacing;

    // startBatch, on the message thread, writes outputChoice, batchTags,
    // destinationFolder and list before it adds the engine to convertThread; from then on only the
    // worker reads them. The atomics are shared with the threads that show the
    // progress: the worker writes them. The list is read and marked through its
    // own lock. output, writer and reader belong to the worker while a batch
    // runs, and to the message thread once it has stopped the thread (a cancel,
    // the end).
    std::atomic<bool> converting { false };
    int outputChoice = wav16;
    Tags batchTags = Tags::carried;
    juce::File destinationFolder;
    ConversionList* list = nullptr;
    std::unique_ptr<OutputFile> output;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<SampleDigest> writtenDigest;
    std::unique_ptr<ReadBack> readBack;
    bool movesIntegers = false;
    std::function<void (OutputFile&)> beforeReadBack;
    std::atomic<bool> readingBack { true };
    std::atomic<bool> checking { false };
    std::atomic<float> shareChecked { 0.0f };
    std::atomic<int> fileIndex { -1 };
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> lengthInSamples { 0 };
    juce::AudioBuffer<float> buffer { 2, blockFrames };
    juce::TimeSliceThread convertThread { "qenConvert convert files" };
    juce::File lastOutput;

    // Raised by the last slice of a batch before it lowers the flag: the thread
    // drops the engine just after that slice returns, so a batch started in
    // between must first wait for that drop.
    std::atomic<bool> leavingThread { false };

    OutputFactory outputs;

    // The source of output, the index of its entry and the output choice when it
    // was opened: a batch that completes it after a cancel may have another.
    juce::File outputSource;
    int outputIndex = -1;
    int outputChoiceOfFile = wav16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Converter)
};
