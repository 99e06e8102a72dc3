#pragma once

#include "support/TestSupport.h"

#include "conversion/Converter.h"
#include "files/FilesModel.h"

namespace qentest
{

/** Makes an audio file with sox; extraArguments go between the output options
    and the file name (e.g. "-e floating-point"). MP3 and Ogg Vorbis sources are
    encoded from a sox WAV by lame and oggenc.
*/
juce::File makeSource (const juce::File& file, juce::int64 frames, int rate, int channels, int bits,
                       const juce::String& extraArguments = {});

/** What an independent decoder (soxi) reports of a file. */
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

/** The first two channels of a file of numChannels decoded by sox to 32-bit
    integers, interleaved; a mono file gives its channel twice.
*/
std::vector<int> decodeStereo (const juce::File& file, int numChannels = 2);

/** The sample frames ffmpeg decodes from a file. For an MP3 with its LAME
    header (which holds the encoder's delay and padding) that is exactly the
    frames encoded; sox and soxi count the padding too.
*/
juce::int64 decodedFrames (const juce::File& file);

/** A process this one has started and not reaped yet. */
struct ChildProcessInfo
{
    int pid = 0;
    juce::String name;
};

std::vector<ChildProcessInfo> getChildProcesses();

/** The children's names and process ids, for a failure message. */
juce::String describe (const std::vector<ChildProcessInfo>& children);

/** The SHA-256 of every file below folder, by path relative to it. */
std::map<juce::String, juce::String> hashFolder (const juce::File& folder);

/** Makes a folder read-only for everyone, root included: a read-only tmpfs
    mounted on it, or else the immutable attribute (chattr +i). Where the machine
    allows neither, isReadOnly() is false.
*/
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder);
    ~ReadOnlyFolder();

    bool isReadOnly() const { return mounted || immutable; }

    /** What writing into the folder fails with: EROFS or EPERM. */
    int getError() const { return mounted ? EROFS : EPERM; }

private:
    const juce::File folder;
    bool mounted = false, immutable = false;
};

/** The listed files with the reasons they failed, empty for those that did not. */
std::vector<std::pair<juce::File, juce::String>> listedFailures (FilesModel& model);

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
