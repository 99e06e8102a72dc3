#include "conversion/InputScreen.h"

#include <sys/stat.h>

namespace
{
    // Only regular files are opened: opening a FIFO blocks, a folder has no audio.
    bool isRegularFile (const juce::File& file)
    {
        struct stat info;
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (Converter& registry, const juce::File& file, int type)
{
    auto* format = registry.getReadingFormat (type);

    if (format == nullptr || ! isRegularFile (file))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (stream.release(), true));
}
