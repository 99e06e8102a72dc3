#include "files/SizeText.h"

#include <optional>

namespace
{
    struct SizeInUnits
    {
        double value;
        const char* unit;
    };

    /** The size in the largest power of 1024 not above it; none for no bytes,
        negative counts and a tebibyte or more.
    */
    std::optional<SizeInUnits> toUnits (juce::int64 bytes)
    {
        const char* const units[] = { " B", " KB", " MB", " GB" };
        const auto numUnits = (int) std::size (units);

        if (bytes <= 0)
            return {};

        // Counted in integers, so that exact powers land on their own unit.
        auto power = 0;

        while (power < numUnits && (bytes >> (10 * power)) >= 1024)
            ++power;

        if (power == numUnits)
            return {};

        return SizeInUnits { (double) bytes / (double) ((juce::int64) 1 << (10 * power)), units[power] };
    }
}

juce::String getFilesizeString (juce::int64 bytes)
{
    const auto size = toUnits (bytes);
    return size ? juce::String (size->value, 1) + size->unit : "-";
}

juce::String getShortFilesizeString (juce::int64 bytes)
{
    const auto size = toUnits (bytes);

    if (! size)
        return "-";

    // Three figures are enough at a glance: "150 MB", but "23.4 MB".
    const auto tenths = juce::String (size->value, 1);
    return (tenths.length() > 4 ? juce::String (juce::roundToInt (size->value)) : tenths) + size->unit;
}
