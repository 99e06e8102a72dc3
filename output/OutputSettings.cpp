#include "output/OutputSettings.h"
#include "output/OutputTable.h"

namespace
{
    juce::AudioFormat* getWritingFormat (const FormatRegistry& registry, OutputTable::Writer writer)
    {
        switch (writer)
        {
            case OutputTable::Writer::wav:  return registry.wavFormat.get();
            case OutputTable::Writer::aiff: return registry.aiffFormat.get();
            case OutputTable::Writer::mp3:  return registry.lameFormat.get();
            case OutputTable::Writer::ogg:  return registry.oggFormat.get();
            case OutputTable::Writer::flac: return registry.flacFormat.get();
        }

        return nullptr;
    }
}

OutputSettings OutputSettings::forChoice (const FormatRegistry& registry, int choice, int sourceBits)
{
    const auto* row = OutputTable::find (choice);

    if (row == nullptr)
        return {};

    return { getWritingFormat (registry, row->writer), row->extension, row->getBitsFor (sourceBits), row->qualityOptionIndex };
}
