#pragma once

#include <juce_events/juce_events.h>

#include <map>

/** How a later launch hands the paths on its command line ("Open with" in a
    file manager) to the application already running. JUCE's single-instance
    lock ends such a launch, but carries its command line nowhere on Linux.

    The running application listens on a Unix socket of its user's, mode 0600 in
    a folder only the user can enter, and reads it on the message thread. A
    message is a header line and the absolute paths, each ended by a zero byte,
    at most maxMessageBytes long; the listener answers "ok" once it has taken
    them. A connection from another user, a message too long or not of this
    form is closed and ignored.
*/
class InstanceChannel
{
public:
    using PathsCallback = std::function<void (const juce::StringArray&)>;

    /** Listens at socket; paths that arrive are handed to onPaths on the
        message thread. A socket left there by an instance that ended is
        replaced; anything else of that name is left alone, and then the
        channel does not listen.
    */
    InstanceChannel (const juce::File& socket, PathsCallback onPaths);
    ~InstanceChannel();

    bool isListening() const noexcept { return listener >= 0; }

    /** Hands the paths to the instance listening at socket, waiting for it up
        to the time given (it may still be starting); true once it took them.
    */
    static bool send (const juce::File& socket, const juce::StringArray& paths, int timeoutMilliseconds);

    /** What a launch that finds the application running does with its command
        line: hands its paths on, relative ones taken from its own working
        folder. True when there were none, or the running instance took them.
    */
    static bool handOver (const juce::StringArray& arguments);

    /** The command line's arguments as absolute paths, relative ones taken from
        the working folder.
    */
    static juce::StringArray toAbsolutePaths (const juce::StringArray& arguments);

    /** The user's socket: in $XDG_RUNTIME_DIR, or else in a folder of the
        user's own in the temporary folder, made when missing. An empty file when
        neither is private to the user.
    */
    static juce::File getUserSocket();

    //==============================================================================
    static constexpr size_t maxMessageBytes = 4 << 20;
    static constexpr int maxConnections = 8;
    static constexpr const char* header = "qenConverter paths 1\n";

private:
    void acceptConnections();
    void receive (int connection);
    void close (int connection);
    void deliver (const juce::MemoryBlock& message);

    const juce::File socketFile;
    const PathsCallback onPaths;
    int listener = -1;
    juce::uint64 socketDevice = 0, socketInode = 0;
    std::map<int, juce::MemoryBlock> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceChannel)
};
