#include "app/WindowPlacement.h"

#include <optional>

namespace
{
    /** The frame before the client, in physical pixels, as the framework counts
        it: in whole logical pixels, rounded down.
    */
    int frameAsKnown (int frameBefore, double scale)
    {
        return (int) ((int) (frameBefore / scale) * scale);
    }

    /** Where the framework puts the frame's leading edge for a client starting at
        logical position p.
    */
    int frameStart (int p, int frameBefore, double scale)
    {
        return juce::roundToInt (p * scale) - frameAsKnown (frameBefore, scale);
    }

    struct Span
    {
        int start = 0, length = 1;
    };

    /** One axis of the placement. */
    struct Axis
    {
        int usableStart = 0, usableLength = 0, frameBefore = 0, frameAfter = 0;
        double scale = 1.0;

        // A place the framework reads back is worth a few logical pixels of
        // length: at scale 2 an odd frame before an odd start costs up to two.
        // Where no place is read back (at 3, the framework never reads back a
        // frame it rounds down by two pixels), the window takes a place that fits.
        Span place (int wanted) const
        {
            const auto largest = juce::jmin (wanted, (int) std::floor (room() / scale));

            for (const auto readBack : { true, false })
                for (auto length = largest; length > juce::jmax (0, readBack ? largest - (int) std::ceil (2 * scale) : 0); --length)
                    if (const auto start = centredStart (length, readBack))
                        return { *start, length };

            auto start = (int) std::ceil (usableStart / scale);

            while (frameStart (start, frameBefore, scale) < usableStart)
                ++start;

            return { start, 1 };
        }

        std::optional<int> centredStart (int length, bool readBack) const
        {
            const auto centred = usableStart + (room() - juce::roundToInt (length * scale)) / 2;
            const auto nearest = juce::roundToInt ((centred + frameAsKnown (frameBefore, scale)) / scale);
            const auto offCentre = [&] (int p) { return std::abs (frameStart (p, frameBefore, scale) - centred); };
            std::optional<int> best;

            for (auto p = nearest - 1; p <= nearest + 1; ++p)
                if (inside (p, length) && (readsBack (p) || ! readBack) && (! best || offCentre (p) < offCentre (*best)))
                    best = p;

            return best;
        }

        bool inside (int start, int length) const
        {
            const auto frame = frameStart (start, frameBefore, scale);
            return frame >= usableStart
                && frame + frameBefore + juce::roundToInt (length * scale) + frameAfter <= usableStart + usableLength;
        }

        bool readsBack (int start) const
        {
            return juce::roundToInt ((frameStart (start, frameBefore, scale) + frameBefore) / scale) == start;
        }

        int room() const { return usableLength - frameBefore - frameAfter; }
    };

    Axis horizontal (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame, double scale)
    {
        return { usableArea.getX(), usableArea.getWidth(), frame.getLeft(), frame.getRight(), scale };
    }

    Axis vertical (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame, double scale)
    {
        return { usableArea.getY(), usableArea.getHeight(), frame.getTop(), frame.getBottom(), scale };
    }
}

juce::Rectangle<int> WindowPlacement::opening (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame,
                                               double scale, juce::Point<int> wantedSize)
{
    const auto x = horizontal (usableArea, frame, scale).place (wantedSize.x);
    const auto y = vertical (usableArea, frame, scale).place (wantedSize.y);
    return { x.start, y.start, x.length, y.length };
}

int WindowPlacement::tallestClient (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame, double scale)
{
    return vertical (usableArea, frame, scale).place (std::numeric_limits<int>::max()).length;
}

juce::Point<int> WindowPlacement::frameCorner (juce::Point<int> clientPosition, juce::BorderSize<int> frame, double scale)
{
    return { frameStart (clientPosition.x, frame.getLeft(), scale), frameStart (clientPosition.y, frame.getTop(), scale) };
}
