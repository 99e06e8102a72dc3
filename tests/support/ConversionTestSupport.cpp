#include "support/ConversionTestSupport.h"

#include "screening/InputScreen.h"

namespace qentest
{

//==============================================================================
Batch::Batch()
    : converter (model->converter.get())
{
}

Batch::~Batch()
{
    cancel();
}

void Batch::list (const juce::Array<juce::File>& files)
{
    std::vector<FileEntry> entries;

    for (const auto& file : files)
    {
        FileEntry entry;
        entry.file = file;
        entry.type = converter.getTypeForExtension (file.getFileExtension());

        if (auto reader = InputScreen::openReader (converter, file, entry.type))
        {
            entry.bitDepth = reader->bitsPerSample;
            entry.sampleRate = reader->sampleRate;
        }

        entries.push_back (entry);
    }

    const juce::ScopedLock sl (model->lock);
    model->files.insert (model->files.end(), entries.begin(), entries.end());
    model->nextToRead = (int) model->files.size();
}

void Batch::prepare (const juce::File& destination, int choice)
{
    converter.setUpBatch (model.get(), destination, choice);
}

void Batch::start (const juce::File& destination, int choice)
{
    converter.startBatch (model.get(), destination, choice);
}

void Batch::cancel()
{
    converter.cancelBatch();
}

bool Batch::waitUntilFinished (int timeoutMilliseconds)
{
    return pumpUntil ([this] { return ! converter.converting; }, timeoutMilliseconds);
}

} // namespace qentest
