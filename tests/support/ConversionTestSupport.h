#pragma once

#include "support/TestSupport.h"

#include "conversion/Converter.h"
#include "files/FilesModel.h"

namespace qentest
{

/** Makes an audio file with sox; extraArguments go between the output options
    and the file name (e.g. "-e floating-point"). MP3 and Ogg Vorbis sources are
    encoded from a sox WAV by lame and oggenc. A depth of PCM that is not whole
    bytes (12, 20) is declared in samples of the whole bytes that hold it.
*/
juce::File makeSource (const juce::File& file, juce::int64 frames, int rate, int channels, int bits,
                       const juce::String& extraArguments = {});

/** What an independent decoder (soxi, or ffprobe for what sox cannot read) reports of a file. */
struct AudioInfo
{
    juce::String type;
    int channels = 0;
    double rate = 0;
    int bits = 0;
    juce::int64 frames = -1;
};

AudioInfo probe (const juce::File& file);

/** probe() for many files at once, in their order. */
std::vector<AudioInfo> probe (const juce::Array<juce::File>& files);

/** The first two channels of a file of numChannels decoded by sox (or ffmpeg,
    for what sox cannot read) to 32-bit integers, interleaved; a mono file gives
    its channel twice.
*/
std::vector<int> decodeStereo (const juce::File& file, int numChannels = 2);

/** The SHA-256 of every file below folder, by path relative to it. */
std::map<juce::String, juce::String> hashFolder (const juce::File& folder);

/** The shared file list model and engine, driven the way the application drives
    them: entries listed as the reading thread would list them, batches started
    and cancelled by the engine's protocols.
*/
class Batch
{
public:
    Batch();
    ~Batch();

    /** Lists the files with the properties their readers report. */
    void list (const juce::Array<juce::File>& files);

    /** Sets the engine up for a batch without starting its thread, so that a test
        can call its time slices itself.
    */
    void prepare (const juce::File& destination, int choice);

    void start (const juce::File& destination, int choice);
    void cancel();

    /** Waits until the batch has ended; false on time-out. */
    bool waitUntilFinished (int timeoutMilliseconds = 120000);

    juce::SharedResourcePointer<FilesModel> model;
    Converter& converter;
};

} // namespace qentest
