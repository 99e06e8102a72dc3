/*
 * Carries command-line paths from a later launch to the running instance over a Unix stream
 * socket. The running side binds a non-blocking listener whose accept and read callbacks run from
 * JUCE's Linux event loop. Each accepted connection's bytes gather in the connections map until
 * the sender shuts its writing side; readPaths then checks the message, the listener replies and
 * closes, and onPaths gets the paths. The static send retries connecting until a deadline, writes
 * the whole message, shuts writing and waits for the reply. Both sides take the socket's name from
 * getUserSocket.
 */
#include "app/InstanceChannel.h"
#include "posix/RetryOnInterrupt.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    // Sent without its zero byte; send reads into a buffer one byte larger, so only exactly these
    // two bytes followed by the end of the connection count as taken.
    constexpr char answer[] = "ok";

    bool makeAddress (const juce::File& socket, sockaddr_un& address)
    {
        const auto path = socket.getFullPathName().toStdString();
        address = {};
        address.sun_family = AF_UNIX;

        // The address starts zeroed, so a path shorter than sun_path stays zero-terminated; an
        // empty path, as from the empty file getUserSocket can return, fails here.
        if (path.empty() || path.size() >= sizeof (address.sun_path))
            return false;

        path.copy (address.sun_path, path.size());
        return true;
    }

    bool isPrivateFolder (const juce::File& folder)
    {
        struct stat info;
        // lstat does not follow a link, so a symbolic link to a folder fails S_ISDIR; mode & 077
        // rejects any group or other permission bit, e.g. 0700 passes and 0750 fails.
        return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
            && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    }

    /** The paths of a whole message, or nothing when it is not one. */
    std::optional<juce::StringArray> readPaths (const juce::MemoryBlock& message)
    {
        const auto headerSize = std::strlen (InstanceChannel::header);
        const auto* const data = static_cast<const char*> (message.getData());
        const auto size = message.getSize();

        // A message shorter than the header or with another start is refused, and beyond the
        // header its last byte must be zero. A bare header of 21 bytes is a whole message with no
        // paths.
        if (size < headerSize || std::memcmp (data, InstanceChannel::header, headerSize) != 0
            || (size > headerSize && data[size - 1] != 0))
            return {};

        juce::StringArray paths;

        // The last path ends in a zero byte: every strlen stops within the message.
        for (auto* path = data + headerSize; path < data + size; path += std::strlen (path) + 1)
        {
            const auto length = (int) std::strlen (path);

            // Every path must be absolute and valid UTF-8; two zero bytes in a row give an empty
            // path, whose first byte is not '/', and refuse the whole message. E.g. the header
            // then "/a\0/b\0" yields two paths.
            if (*path != '/' || ! juce::CharPointer_UTF8::isValidString (path, length))
                return {};

            paths.add (juce::String::fromUTF8 (path, length));
        }

        return paths;
    }

    /** A connection to the socket's listener, or -1. */
    int connectTo (const sockaddr_un& address)
    {
        // Blocking socket: connect either reaches a listener or fails, e.g. while none is bound
        // yet, and send then retries.
        const auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (connection >= 0 && ::connect (connection, (const sockaddr*) &address, sizeof (address)) != 0)
        {
            ::close (connection);
            return -1;
        }

        return connection;
    }

    void setTimeouts (int connection, juce::uint32 deadline)
    {
        // The time left until deadline, at least 1 ms so that a passed deadline still sets a
        // timeout rather than zero, which would mean none; e.g. 2500 ms left gives 2 s and 500000
        // µs.
        const auto left = (int) juce::jmax ((juce::int64) 1, (juce::int64) deadline - (juce::int64) juce::Time::getMillisecondCounter());
        const timeval time { left / 1000, (left % 1000) * 1000 };
        ::setsockopt (connection, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof (time));
        ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof (time));
    }

    bool writeAll (int connection, const char* data, size_t size)
    {
        while (size > 0)
        {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a return
            // of 0 also counts as failure, so the loop cannot spin.
            const auto written = Posix::retryOnInterrupt ([&] { return ::send (connection, data, size, MSG_NOSIGNAL); });

            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
        }

        return true;
    }
}

//==============================================================================
InstanceChannel::InstanceChannel (const juce::File& socket, PathsCallback callback)
    : socketFile (socket), onPaths (std::move (callback))
{
    sockaddr_un address;

    // With no usable name, e.g. an empty socket file, listener stays -1 and isListening is false.
    if (! makeAddress (socketFile, address))
        return;

    // JUCE's lock says no other instance runs: a socket there is the leftover
    // of one that ended. Anything else is not ours to remove.
    struct stat info;

    // Only a socket is unlinked; a file or folder of that name, or a failed unlink, leaves the
    // channel not listening.
    if (::lstat (address.sun_path, &info) == 0 && (! S_ISSOCK (info.st_mode) || ::unlink (address.sun_path) != 0))
        return;

    // Non-blocking, so acceptConnections can loop until accept4 finds no more pending connections.
    const auto handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (handle < 0)
        return;

    if (::bind (handle, (const sockaddr*) &address, sizeof (address)) != 0)
    {
        ::close (handle);
        return;
    }

    // The socket is narrowed to its owner before listen, and its device and inode are read after
    // chmod so the destructor can tell this socket from a later one of the same name; any failure
    // removes the new socket again.
    if (::chmod (address.sun_path, 0600) != 0 || ::lstat (address.sun_path, &info) != 0 || ::listen (handle, maxConnections) != 0)
    {
        ::unlink (address.sun_path);
        ::close (handle);
        return;
    }

    listener = handle;
    socketDevice = (juce::uint64) info.st_dev;
    socketInode = (juce::uint64) info.st_ino;
    juce::LinuxEventLoop::registerFdCallback (listener, [this] (int) { acceptConnections(); });
}

InstanceChannel::~InstanceChannel()
{
    // close erases from connections, so taking the first entry each time empties the map.
    while (! connections.empty())
        close (connections.begin()->first);

    if (listener < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (listener);
    ::close (listener);

    // Only while the name still leads to this channel's socket.
    const auto path = socketFile.getFullPathName();
    struct stat named;

    // A later instance may have replaced the name with its own socket; that one has another inode
    // and is left in place.
    if (::lstat (path.toRawUTF8(), &named) == 0 && (juce::uint64) named.st_dev == socketDevice
        && (juce::uint64) named.st_ino == socketInode)
        ::unlink (path.toRawUTF8());
}

//==============================================================================
void InstanceChannel::acceptConnections()
{
    for (;;)
    {
        // Accepts every pending connection, since one callback may stand for several; it ends when
        // accept4 fails, e.g. with EAGAIN once the queue is empty.
        const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (connection < 0)
            return;

        ucred peer {};
        socklen_t size = sizeof (peer);

        // At most maxConnections (8) messages gather at once, and only from processes of the same
        // effective user; others are closed unread.
        if ((int) connections.size() >= maxConnections
            || ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
        {
            ::close (connection);
            continue;
        }

        connections[connection] = {};
        juce::LinuxEventLoop::registerFdCallback (connection, [this] (int handle) { receive (handle); });
    }
}

void InstanceChannel::receive (int connection)
{
    // The entry, created in acceptConnections, keeps bytes from earlier callbacks; the loop drains
    // what the non-blocking socket holds now.
    auto& message = connections[connection];
    char buffer[16384];

    for (;;)
    {
        const auto got = Posix::retryOnInterrupt ([&] { return ::read (connection, buffer, sizeof (buffer)); });

        // The rest of the message comes later.
        if (got < 0 && errno == EAGAIN)
            return;

        // A read error or a message passing 4 << 20 = 4194304 bytes drops the connection without
        // an answer, so the sender's send returns false.
        if (got < 0 || message.getSize() + (size_t) got > maxMessageBytes)
        {
            close (connection);
            return;
        }

        // End of file: the sender shut its writing side, so the message is complete.
        if (got == 0)
            break;

        message.append (buffer, (size_t) got);
    }

    // Parsed before close, which erases message from the map.
    const auto paths = readPaths (message);

    // The answer goes only to a well-formed message, and onPaths runs only after the connection is
    // closed and erased.
    if (paths.has_value())
        writeAll (connection, answer, std::strlen (answer));

    close (connection);

    if (paths.has_value() && onPaths != nullptr)
        onPaths (*paths);
}

void InstanceChannel::close (int connection)
{
    juce::LinuxEventLoop::unregisterFdCallback (connection);
    ::close (connection);
    connections.erase (connection);
}

//==============================================================================
bool InstanceChannel::send (const juce::File& socket, const juce::StringArray& paths, int timeoutMilliseconds)
{
    sockaddr_un address;
    juce::MemoryOutputStream message;
    message << header;

    for (const auto& path : paths)
    {
        message.write (path.toRawUTF8(), path.getNumBytesAsUTF8());
        message.writeByte (0);
    }

    // The message is built before connecting, so an oversize one or an unusable name fails without
    // waiting.
    if (! makeAddress (socket, address) || message.getDataSize() > maxMessageBytes)
        return false;

    // The running instance listens only once its window is up.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    int connection = -1;

    // Retries every 50 ms until deadline; e.g. a 10000 ms timeout allows about 200 attempts.
    while ((connection = connectTo (address)) < 0)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (50);
    }

    // The remaining time bounds each send and read, so a listener that stops answering ends the
    // wait.
    setTimeouts (connection, deadline);
    char reply[sizeof (answer)] = {};
    size_t replied = 0;

    // shutdown with SHUT_WR gives the listener end of file, which is how receive knows the message
    // is whole.
    if (writeAll (connection, static_cast<const char*> (message.getData()), message.getDataSize())
        && ::shutdown (connection, SHUT_WR) == 0)
    {
        while (replied < sizeof (reply))
        {
            const auto got = Posix::retryOnInterrupt ([&] { return ::read (connection, reply + replied, sizeof (reply) - replied); });

            if (got <= 0)
                break;

            replied += (size_t) got;
        }
    }

    ::close (connection);
    // E.g. "ok" then close gives replied 2 and true; a close with nothing gives 0, and a third
    // byte fills reply to 3, both false.
    return replied == std::strlen (answer) && std::memcmp (reply, answer, replied) == 0;
}

bool InstanceChannel::handOver (const juce::StringArray& arguments)
{
    const auto paths = toAbsolutePaths (arguments);
    // With no non-empty arguments nothing is sent and the handover counts as done.
    return paths.isEmpty() || send (getUserSocket(), paths, 10000);
}

juce::StringArray InstanceChannel::toAbsolutePaths (const juce::StringArray& arguments)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    juce::StringArray paths;

    // "./" keeps a name that starts with "~" a name in the working folder.
    for (const auto& argument : arguments)
        if (argument.isNotEmpty())
            paths.add (argument.startsWithChar ('/') ? argument : workingFolder.getChildFile ("./" + argument).getFullPathName());

    return paths;
}

juce::File InstanceChannel::getUserSocket()
{
    constexpr const char* name = "qenConverter.socket";
    const auto runtimeFolder = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    // XDG_RUNTIME_DIR is used only when absolute and private; an unset variable gives an empty
    // string and falls through.
    if (runtimeFolder.startsWithChar ('/') && isPrivateFolder (juce::File (runtimeFolder)))
        return juce::File (runtimeFolder).getChildFile (name);

    const auto ownFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("qenConverter-" + juce::String ((juce::int64)::geteuid()));
    ::mkdir (ownFolder.getFullPathName().toRawUTF8(), 0700);
    return isPrivateFolder (ownFolder) ? ownFolder.getChildFile (name) : juce::File();
}
