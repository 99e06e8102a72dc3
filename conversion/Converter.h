#pragma once

#include "conversion/FormatRegistry.h"
#include "output/DestinationWriter.h"
#include "qen_utility/include_qen_utility.h"

class FilesModel;

/** The shared conversion engine: the registry of the audio formats the
    application reads and writes, and the batch that converts the listed files
    on its own thread.

    Each output takes its final name only once it is complete (OutputFile); the
    engine records in the file list which entries were converted and why the
    others failed. An output whose source cannot be read to its end (a file
    that shrank, an I/O error, damaged lossless data) fails, with the time where
    reading stopped. Converted entries leave the list when the batch ends or is
    cancelled; failed ones stay, with their reasons.
*/
class Converter : public FormatRegistry,
                  public juce::TimeSliceClient
{
public:
    /** Fills the registry; the MP3 encoder is looked for at lameEncoder, which
        tests point elsewhere.
    */
    explicit Converter (const juce::File& lameEncoder = findLameEncoder());
    ~Converter() override;

    /** Starts converting the listed entries of model into destination with the
        output choice, on the engine's thread, which is started when needed. Only
        while no batch runs; the flag is up from here until the batch ends or is
        cancelled.
    */
    void startBatch (FilesModel& model, const juce::File& destination, int choice);

    /** What startBatch does but for the thread: the batch is set up and the flag
        raised, and the caller calls the time slices itself.
    */
    void setUpBatch (FilesModel& model, const juce::File& destination, int choice);

    /** Stops the batch after the block in progress and lowers the flag; the
        converted entries leave the list. The interrupted output stays open under
        its partial name, so that the next batch completes it first, into the
        folder and output it was begun with.
    */
    void cancelBatch();

    /** Told by the file list of entries removed while no batch runs: an output
        interrupted by a cancel whose source is among them is not resumed, and is
        removed.
    */
    void sourcesRemoved (const juce::Array<juce::File>& sources);

    int useTimeSlice() override;

    //==============================================================================
    // The batch. Only the engine writes these: startBatch, on the message thread,
    // writes outputChoice, destinationFolder and filesModel before it adds the
    // engine to convertThread; from then on only the worker reads them. The atomics are shared with the message thread:
    // the worker writes position and lengthInSamples, the progress display reads
    // them. The file list is read and marked under the model's lock. output,
    // writer and reader belong to the worker while a batch runs, and to the
    // message thread once it has stopped the thread (a cancel, the end).
    std::atomic<bool> converting { false };
    int outputChoice = wav16;
    juce::File destinationFolder;
    std::unique_ptr<OutputFile> output;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::atomic<int> fileIndex { -1 };
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> lengthInSamples { 0 };
    juce::AudioBuffer<float> buffer;
    juce::TimeSliceThread convertThread { "qenConvert convert files" };
    FilesModel* filesModel = nullptr;

    /** The output completed last, under its final name; written by the worker. */
    juce::File lastOutput;

    /** The frames of one block, the most converted per time slice. */
    static constexpr int blockFrames = 65536;

private:
    // Raised by the last slice of a batch before it lowers the flag: the thread
    // drops the engine just after that slice returns, so a batch started in
    // between must first wait for that drop.
    std::atomic<bool> leavingThread { false };

    int convertBlock();
    int openNextFile();
    int endBatch();
    juce::String describeReadFailure() const;
    void finishOutput (bool everyBlockWritten);
    void abandonOutput();
    void stopWork();

    DestinationWriter destinations;

    // The source of output, and the index of its entry when it was opened.
    juce::File outputSource;
    int outputIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Converter)
};
