#pragma once

#include "conversion/DescriptorInputStream.h"

#include <ogg/ogg.h>

/** Checks the pages of an Ogg file we wrote, a stretch of bytes at a time: each
    page's CRC, the page numbers running on without a gap, and the file ending
    with the stream's last page. JUCE's Ogg reader fills a missing page with
    silence and carries on, so decoding alone would not tell.
*/
class OggPageCheck
{
public:
    /** Checks the file open on descriptor, which must outlive the check. */
    explicit OggPageCheck (int descriptor);
    ~OggPageCheck();

    /** Checks the next stretch; false once the whole file is checked or a fault found. */
    bool checkNext();

    /** What is wrong with the pages, as a clause ("page 12 is damaged"); empty while nothing is. */
    const juce::String& getFailure() const noexcept { return failure; }

private:
    bool takePage (ogg_page& page);
    void checkEnd();

    DescriptorInputStream input;
    ogg_sync_state sync;
    long expectedPage = 0;
    bool ended = false;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OggPageCheck)
};
