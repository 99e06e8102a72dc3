/*
 * Tests InstanceChannel, a Unix domain socket through which one launch hands paths to a running
 * instance. The channel listens on a socket file and calls its callback with each message's paths
 * on the message thread. The fixture sends either through InstanceChannel::send or with raw socket
 * calls, each on its own thread, while the test thread pumps messages, because delivery needs the
 * message loop. A message is a header followed by paths, each ended by a nul byte. A valid message
 * is answered "ok"; anything else is closed without an answer.
 */
#include "support/WindowTestSupport.h"

#include "app/InstanceChannel.h"

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    class InstanceChannelTest : public testing::Test
    {
    protected:
        /** Sends from another thread, as another process would, while the message loop runs. */
        bool send (const juce::StringArray& paths, int timeoutMilliseconds = 5000)
        {
            auto sent = std::async (std::launch::async, [=] { return InstanceChannel::send (socket, paths, timeoutMilliseconds); });
            // The extra five seconds beyond the send's own timeout let send give up on its own
            // first.
            qentest::pumpUntil ([&sent] { return sent.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, timeoutMilliseconds + 5000);
            return sent.get();
        }

        /** Writes raw bytes to the socket and waits for the listener to answer or close. */
        juce::String sendRaw (const juce::MemoryBlock& bytes)
        {
            auto answered = std::async (std::launch::async, [this, bytes] {
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                socket.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));

                const auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                char reply[8] = {};

                // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE. Shutting down the
                // write side tells the listener the message is complete. At most seven reply bytes
                // are read, so reply stays nul-terminated.
                if (::connect (connection, (const sockaddr*) &address, sizeof (address)) == 0)
                {
                    // The listener may close before all is written: only its answer counts.
                    ::send (connection, bytes.getData(), bytes.getSize(), MSG_NOSIGNAL);
                    ::shutdown (connection, SHUT_WR);
                    ::read (connection, reply, sizeof (reply) - 1);
                }

                ::close (connection);
                // An empty string means the listener closed without answering.
                return juce::String (reply);
            });

            qentest::pumpUntil ([&answered] { return answered.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 10000);
            return answered.get();
        }

        static juce::MemoryBlock bytes (const juce::String& text)
        {
            // Raw bytes with no nul after them.
            return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
        }

        static juce::MemoryBlock message (const juce::String& header, const juce::StringArray& paths)
        {
            juce::MemoryOutputStream bytes;
            bytes << header;

            for (const auto& path : paths)
            {
                bytes << path;
                bytes.writeByte (0);
            }

            return bytes.getMemoryBlock();
        }

        const qentest::TemporaryFolder folder;
        const juce::File socket = folder.getChildFile ("paths.socket");
        std::vector<juce::StringArray> received;
        // collect records each delivery in received, for the tests that need nothing more.
        const InstanceChannel::PathsCallback collect = [this] (const juce::StringArray& paths) { received.push_back (paths); };
    };
}

TEST_F (InstanceChannelTest, PathsArriveInOrderOnTheMessageThread)
{
    std::vector<bool> onMessageThread;
    InstanceChannel channel (socket, [&] (const juce::StringArray& paths) {
        received.push_back (paths);
        onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
    });
    ASSERT_TRUE (channel.isListening());

    // The paths carry non-ASCII letters and spaces, which must arrive unchanged.
    const juce::StringArray first { "/music/ZOOM0001.WAV", "/music/Album – Übung" }, second { "/music/take with spaces.flac" };
    EXPECT_TRUE (send (first));
    EXPECT_TRUE (send (second));

    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[0], first);
    EXPECT_EQ (received[1], second);
    EXPECT_EQ (onMessageThread, std::vector<bool> ({ true, true }));
}

TEST_F (InstanceChannelTest, TheSocketIsTheUsersAloneAndGoesWithTheChannel)
{
    {
        const InstanceChannel channel (socket, collect);
        struct stat info;
        ASSERT_EQ (::lstat (socket.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISSOCK (info.st_mode));
        // Only the owner may read and write the socket, and the owner is this process's effective
        // user.
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        EXPECT_EQ (info.st_uid, ::geteuid());
    }

    // Destroying the channel removes its socket file.
    EXPECT_FALSE (socket.exists());
}

TEST_F (InstanceChannelTest, ALeftoverSocketIsReplacedAndAnythingElseLeftAlone)
{
    // What an instance that was killed leaves: a socket nobody listens on.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socket.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    const auto leftover = ::socket (AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file, which is then closed without ever listening.
    ASSERT_EQ (::bind (leftover, (const sockaddr*) &address, sizeof (address)), 0);
    ::close (leftover);

    {
        const InstanceChannel channel (socket, collect);
        EXPECT_TRUE (channel.isListening());
        EXPECT_TRUE (send ({ "/a.wav" }));
    }

    ASSERT_TRUE (socket.replaceWithText ("a file of the user's"));
    const InstanceChannel channel (socket, collect);
    // Anything at the path that is not a socket is left as it is, and the channel does not listen.
    EXPECT_FALSE (channel.isListening());
    EXPECT_EQ (socket.loadFileAsString(), "a file of the user's");
}

TEST_F (InstanceChannelTest, WhatIsNotAMessageIsIgnoredAndTheChannelGoesOn)
{
    const InstanceChannel channel (socket, collect);
    const auto header = juce::String (InstanceChannel::header);

    // The faults are a wrong header, a relative path, an empty path, a path with no ending nul,
    // two bytes that are no header, and a zero-filled message one byte over the limit.
    const juce::MemoryBlock faults[] = {
        message ("hello\n", { "/a.wav" }),
        message (header, { "relative.wav" }),
        message (header, { "/a.wav", "" }),
        bytes (header + "/no-end.wav"),
        juce::MemoryBlock ("\xff\xfe", 2),
        juce::MemoryBlock (InstanceChannel::maxMessageBytes + 1, true),
    };

    for (const auto& fault : faults)
        EXPECT_EQ (sendRaw (fault), "") << fault.getSize();

    EXPECT_TRUE (received.empty());

    // After all the faults, the same channel still answers a valid raw message with "ok".
    EXPECT_EQ (sendRaw (message (header, { "/a.wav" })), "ok");
    EXPECT_TRUE (send ({ "/b.wav" }));
    EXPECT_EQ (received, std::vector<juce::StringArray> ({ { "/a.wav" }, { "/b.wav" } }));
}

TEST_F (InstanceChannelTest, AnotherUserIsTurnedAway)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user";

    // The folder is opened to others so they can reach the socket inside it, while the socket
    // itself keeps mode 0600 for now.
    const InstanceChannel channel (socket, collect);
    ::chmod (folder.folder.getFullPathName().toRawUTF8(), 0755);

    // Another user's valid message: exit code 3 when the socket refuses the
    // connection, 0 when the message is taken, 1 when it is closed unanswered.
    const auto asAnotherUser = [this] {
        const auto script = "import socket, sys\n"
                            "s = socket.socket (socket.AF_UNIX)\n"
                            "try: s.connect (sys.argv[1])\n"
                            "except PermissionError: sys.exit (3)\n"
                            "s.sendall (b'qenConverter paths 1\\n/etc/passwd.wav\\0')\n"
                            "s.shutdown (socket.SHUT_WR)\n"
                            "sys.exit (0 if s.recv (8) == b'ok' else 1)\n";
        auto run = std::async (std::launch::async, [this, script] {
            // setpriv runs the script as uid and gid 65534 with no supplementary groups.
            return qentest::runCommand ("setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c "
                                            + qentest::quoted (script) + " " + qentest::quoted (socket.getFullPathName()),
                                        10000)
                .exitCode;
        });
        qentest::pumpUntil ([&run] { return run.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 15000);
        return run.get();
    };

    // Mode 0600 makes connect fail with PermissionError, giving exit code 3.
    EXPECT_EQ (asAnotherUser(), 3);

    // Even where the socket's mode lets others in, the listener turns them away.
    ::chmod (socket.getFullPathName().toRawUTF8(), 0666);
    // With mode 0666 the connection is made but closed without "ok", so the listener itself checks
    // who connects.
    EXPECT_EQ (asAnotherUser(), 1);
    EXPECT_TRUE (received.empty());
}

TEST_F (InstanceChannelTest, NobodyListeningMeansNotTaken)
{
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (InstanceChannel::send (socket, { "/a.wav" }, 300));
    // With nobody listening, send gives up after its 300 ms allowance, well within two seconds.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);

    // A launch without paths has nothing to hand over.
    EXPECT_TRUE (InstanceChannel::handOver ({}));
}

TEST_F (InstanceChannelTest, AListenerThatStartsLateStillGetsThePaths)
{
    auto sent = std::async (std::launch::async, [this] { return InstanceChannel::send (socket, { "/late.wav" }, 5000); });
    // The sender starts 300 ms before any socket exists and still gets through within its 5000 ms,
    // so send keeps trying until its timeout.
    juce::Thread::sleep (300);

    const InstanceChannel channel (socket, collect);
    qentest::pumpUntil ([&sent] { return sent.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 10000);
    EXPECT_TRUE (sent.get());
    EXPECT_EQ (received, std::vector<juce::StringArray> ({ { "/late.wav" } }));
}

TEST (InstanceChannel, RelativePathsAreTakenFromTheWorkingFolder)
{
    const qentest::TemporaryFolder folder;
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.getChildFile ("cards/ZOOM").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("cards/ZOOM").setAsCurrentWorkingDirectory());
    const auto here = juce::File::getCurrentWorkingDirectory();

    // Seven inputs give six paths. The empty one is dropped, "~" is a plain name with no
    // home-folder expansion, "." is the working folder itself, and absolute paths pass unchanged.
    const auto paths = InstanceChannel::toAbsolutePaths ({ "SR009MS.WAV", "../other.flac", "./a b.mp3", "/abs/x.wav", "", "~draft.wav", "." });
    // The working folder is restored before any check can stop the test.
    workingFolder.setAsCurrentWorkingDirectory();

    const juce::String expected[] = { here.getChildFile ("SR009MS.WAV").getFullPathName(),
                                      here.getParentDirectory().getChildFile ("other.flac").getFullPathName(),
                                      here.getChildFile ("a b.mp3").getFullPathName(),
                                      "/abs/x.wav",
                                      here.getFullPathName() + "/~draft.wav",
                                      here.getFullPathName() };

    EXPECT_EQ (paths, juce::StringArray (expected, (int) std::size (expected)));
}

TEST (InstanceChannel, TheUsersSocketIsInAPrivateFolder)
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    const qentest::TemporaryFolder folder;

    for (const auto mode : { 0700, 0755 })
    {
        ::chmod (folder.folder.getFullPathName().toRawUTF8(), (mode_t) mode);
        ::setenv ("XDG_RUNTIME_DIR", folder.folder.getFullPathName().toRawUTF8(), 1);
        const auto socket = InstanceChannel::getUserSocket();

        struct stat info;
        ASSERT_EQ (::lstat (socket.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0) << mode;
        EXPECT_EQ (info.st_mode & 077, 0u) << mode;
        EXPECT_EQ (info.st_uid, ::geteuid()) << mode;
        // A runtime folder of mode 0700 is used directly. With 0755 the socket goes into another
        // folder, which is still closed to group and others and owned by the user.
        EXPECT_EQ (socket.getParentDirectory() == folder.folder, mode == 0700) << mode;
    }

    // XDG_RUNTIME_DIR is put back as it was, or unset if it was empty.
    if (runtime.isEmpty())
        ::unsetenv ("XDG_RUNTIME_DIR");
    else
        ::setenv ("XDG_RUNTIME_DIR", runtime.toRawUTF8(), 1);
}
