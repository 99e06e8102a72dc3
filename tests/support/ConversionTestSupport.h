#pragma once

#include "support/SoundFiles.h"
#include "support/TestSupport.h"

#include "conversion/Converter.h"
#include "files/FilesModel.h"

namespace qentest
{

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
