#pragma once

#include <juce_core/juce_core.h>

/** The list a batch converts, as the engine sees it: the window's file list, or
    the command line's one file per job. The engine reads the sources by index
    and records each outcome; an entry is found by the index the engine opened
    it at, or by its file where the list has changed since (a removal while a
    batch was cancelled). Called from the engine's thread: implementations guard
    what they share.
*/
class ConversionList
{
public:
    virtual ~ConversionList() = default;

    /** A listed file as the engine converts it. */
    struct Source
    {
        juce::File file;
        int type = -1;

        /** The folder it came from, relative to the dropped folder's parent
            ("Album/CD1"), where its output goes under the destination; empty
            for a file given as it is.
        */
        juce::String folder;
    };

    virtual int size() = 0;

    /** The source at index; an empty one when out of range. */
    virtual Source getSource (int index) = 0;

    /** True when nothing is left to list or read: a batch waits for that. */
    virtual bool isReadingFinished() = 0;

    /** The entry of source has its complete output. */
    virtual void markConverted (int index, const juce::File& source) = 0;

    /** The entry of source gave no output, for the reason given. */
    virtual void markFailed (int index, const juce::File& source, const juce::String& reason) = 0;

    /** Forgets the failures of a previous batch: the next one tries those files again. */
    virtual void clearFailures() = 0;

    /** Removes the converted entries. */
    virtual void removeConverted() = 0;
};
