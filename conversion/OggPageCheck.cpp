/*
 * Checks an Ogg file's page sequence by feeding stretches read from the descriptor into libogg's
 * sync state, pulling out each whole page, and checking its number and end-of-stream flag. The
 * caller calls checkNext() until it returns false, then reads getFailure(). The first fault found
 * is kept and ends the check.
 */
#include "conversion/OggPageCheck.h"

namespace
{
    constexpr int stretchBytes = 256 * 1024;
}

OggPageCheck::OggPageCheck (int descriptor)
    : input (descriptor)
{
    ogg_sync_init (&sync);
}

OggPageCheck::~OggPageCheck()
{
    ogg_sync_clear (&sync);
}

bool OggPageCheck::checkNext()
{
    auto* buffer = ogg_sync_buffer (&sync, stretchBytes);
    const auto bytesRead = input.read (buffer, stretchBytes);

    if (input.hasFailed())
    {
        failure = "it cannot be read";
        return false;
    }

    // A negative count is clamped to zero so libogg is never told it received a negative number of
    // bytes.
    ogg_sync_wrote (&sync, juce::jmax (0, bytesRead));

    // libogg checks each page's CRC as it finds it, and skips bytes (a negative
    // result) where none starts or where one fails its CRC.
    for (ogg_page page;;)
    {
        const auto found = ogg_sync_pageout (&sync, &page);

        if (found == 0)
            break;

        if (found < 0)
        {
            failure = "the page after page " + juce::String (expectedPage - 1) + " is damaged";
            return false;
        }

        if (! takePage (page))
            return false;
    }

    // Only a read that returns nothing marks the end of the file, and only then is what libogg
    // still holds judged.
    if (bytesRead > 0)
        return true;

    checkEnd();
    return false;
}

bool OggPageCheck::takePage (ogg_page& page)
{
    // Page numbers must run 0, 1, 2… in step with expectedPage. ended and expectedPage advance
    // even when a fault is recorded; the false return stops the check.
    if (ended)
        failure = "it goes on after its last page";
    else if (ogg_page_pageno (&page) != expectedPage)
        failure = "page " + juce::String (expectedPage) + " is missing";

    ended = ogg_page_eos (&page) != 0;
    ++expectedPage;
    return failure.isEmpty();
}

void OggPageCheck::checkEnd()
{
    // Bytes libogg took in but never returned as a page mean a partial page at the tail.
    if (sync.fill > sync.returned)
        failure = "its last page is cut short";
    else if (! ended)
        failure = "it ends before its last page";
}
