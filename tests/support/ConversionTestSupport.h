#pragma once

#include "support/SoundFiles.h"
#include "support/TestRegistry.h"
#include "support/TestSupport.h"

#include "conversion/Converter.h"
#include "files/FilesModel.h"

namespace qentest
{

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

    /** A registry, a file list and an engine wired as the window wires them, driven
    the way the application drives them: entries listed as the reading thread
    would list them, batches started and cancelled by the engine's protocols.
*/
    class Batch
    {
    public:
        /** An engine that paces as asked, reading with the helper given. */
        explicit Batch (Converter::Pacing pacing = Converter::noPacing, Helper helper = Helper::none);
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

        TestRegistry registry;
        FilesModel model { registry };
        Converter converter;
    };

} // namespace qentest
