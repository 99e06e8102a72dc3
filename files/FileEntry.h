#pragma once

#include "files/FolderWalk.h"
#include "formats/InputType.h"

/** One listed input file and the properties read from it. */
struct FileEntry
{
    /** Waiting until the reading thread reaches the entry; then read, or unreadable
        when no reader could be opened for it.
    */
    enum State
    {
        waiting,
        read,
        unreadable
    };

    juce::File file;
    int type = InputType::unknown;
    juce::String length;
    unsigned int bitDepth = 0;
    double sampleRate = 0.0;
    State state = waiting;

    /** The coding of a file whose container holds several (AAC in an M4A file,
        Opus in an Ogg one), as the decoding helper names it; empty otherwise.
    */
    juce::String coding;

    /** Why the file cannot be read, in words for the file list; empty unless unreadable. */
    juce::String refusal;

    /** Why the last batch gave no output for the file; empty unless it failed. */
    juce::String failure;

    /** True once a batch has given the file its complete output; such entries
        leave the list when the batch ends or is cancelled.
    */
    bool converted = false;

    /** The folder the file came from, relative to the dropped folder's parent
        ("Album/CD1"); empty for a file dropped as it is. Its output goes there,
        under the destination, in every batch that tries it.
    */
    juce::String folder {};
    FileIdentity identity {};

    /** The length the reader found, in frames at sampleRate; 0 until read. */
    juce::int64 lengthInSamples = 0;

    /** What the file's tags say of it, for the table's tooltip and --info. The
        list keeps no picture: a conversion reads the tags again from its file.
    */
    struct TagSummary
    {
        juce::String title, artist, album;
        bool hasCover = false;

        /** The file's tag was malformed: it converts without one. */
        bool unreadable = false;
    };

    TagSummary tags {};
};
