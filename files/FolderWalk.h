#pragma once

#include "formats/FormatRegistry.h"

#include <deque>
#include <set>
#include <tuple>

/** Which real file a path leads to: its device and inode, so that one file
    reached by two paths (a symbolic or a hard link) is known as one. Zero when
    the path leads to nothing.
*/
struct FileIdentity
{
    juce::uint64 device = 0;
    juce::uint64 inode = 0;

    bool isKnown() const noexcept { return inode != 0; }

    bool operator<(const FileIdentity& other) const noexcept
    {
        return std::tie (device, inode) < std::tie (other.device, other.inode);
    }
};

/** Turns dropped paths into the files to list, in order: a dropped file as it
    is, a dropped folder into the accepted files inside it and its subfolders.

    Each folder's files come in natural name order ("2" before "10"), before its
    subfolders, which follow in the same order. Hidden files and folders inside a
    dropped folder are skipped. Symbolic links are followed unless they lead to a
    folder already walked for the same drop, which is what a loop does. Every
    file found keeps the folder it came from relative to the dropped folder's
    parent ("Album/CD1"), so that its output lands in the same place.

    The queue is not thread-safe: its owner guards it. look() does the file
    system's work of one step and holds no state but the folders walked, which
    only the one thread that calls it touches.
*/
class FolderWalk
{
public:
    /** One piece of work: a dropped path, or a folder met inside a dropped one. */
    struct Work
    {
        juce::File path;
        juce::String folder;
        bool dropped = false;
        std::shared_ptr<std::set<FileIdentity>> walkedFolders;
        int generation = 0;
    };

    struct Found
    {
        juce::File file;
        juce::String folder;
        FileIdentity identity;
    };

    /** What one step found: the accepted files to list, and the folders to look into. */
    struct Step
    {
        std::vector<Found> files;
        std::vector<Work> folders;
    };

    //==============================================================================
    /** Queues dropped or opened paths behind those queued before. */
    void add (const juce::StringArray& paths);

    /** True when nothing is queued, nor being looked at. */
    bool isDone() const noexcept { return queue.empty(); }

    /** The next piece of work; it stays queued until finish() takes its step. */
    Work next() const { return queue.front(); }

    /** Replaces the piece of work with the folders its step found, to be looked
        into next. False, changing nothing, when the queue was cleared meanwhile.
    */
    bool finish (const Work& work, const Step& step);

    /** Drops everything queued; a step under way is then given up. */
    void clear();

    //==============================================================================
    /** Looks at one piece of work: stats a dropped path, lists a folder. */
    static Step look (const FormatRegistry& registry, const Work& work);

    /** Whether a drop of these paths would add a file: a path with an accepted
        name, or a folder holding one. Looking into folders stops after the given
        time, answering yes: the drag must stay instant, and a drop that then
        finds nothing adds nothing.
    */
    static bool mayAddFiles (const FormatRegistry& registry, const juce::StringArray& paths, double milliseconds);

private:
    std::deque<Work> queue;
    int generation = 0;
};
