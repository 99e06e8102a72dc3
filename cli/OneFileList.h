#pragma once

#include "conversion/ConversionList.h"

#include <mutex>

/** The list of one command-line job: the one file its engine converts, and
    how that went. It reads nothing: the file was listed and read beforehand.
*/
class OneFileList : public ConversionList
{
public:
    /** Lists source alone, its outcome not yet known. */
    void set (const Source& source);

    bool isConverted();
    juce::String getFailure();

    int size() override;
    Source getSource (int index) override;
    bool isReadingFinished() override { return true; }
    void markConverted (int index, const juce::File& source) override;
    void markFailed (int index, const juce::File& source, const juce::String& reason) override;
    void clearFailures() override;
    void removeConverted() override {}

private:
    // The job's thread sets it and its engine marks it; the lock keeps that
    // safe should the two ever differ.
    std::mutex lock;
    Source listed;
    bool converted = false;
    juce::String failure;
};
