#include "decoder/PcmOutput.h"
#include "protocol/SoundRing.h"
#include "decoding_client/DecoderService.h"
#include "decoding_client/RingInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
    /** Both ends of a decode's output, as the engine makes them, with the
        helper's end played by the test.
    */
    struct Ends
    {
        Ends()
        {
            EXPECT_EQ (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel), 0);
            ring = ::memfd_create ("ring-test", MFD_CLOEXEC);
            EXPECT_EQ (::ftruncate (ring, (off_t) SoundRing::ringBytes), 0);
            input = std::make_unique<RingInput> (channel[0], ::dup (ring));
        }

        ~Ends()
        {
            ::close (channel[1]);
            ::close (ring);
        }

        void send (uint64_t count) const { EXPECT_EQ (::send (channel[1], &count, sizeof (count), 0), (ssize_t) sizeof (count)); }

        /** All of the output, read until its end. */
        std::vector<unsigned char> readAll (int stallMilliseconds = 10000) const
        {
            std::vector<unsigned char> read;
            unsigned char piece[50000];

            // Pieces of changing sizes, across the ring's turns.
            for (int size = 1, got; (got = input->read (piece, size, stallMilliseconds)) > 0; size = size * 7 % 49999 + 1)
                read.insert (read.end(), piece, piece + got);

            return read;
        }

        int channel[2] = { -1, -1 };
        int ring = -1;
        std::unique_ptr<RingInput> input;
    };

    unsigned char patternAt (size_t i) { return (unsigned char) (i * 31 + i / 4093); }
}

TEST (SoundRing, EverythingWrittenArrivesInOrderThroughManyTurnsOfTheRing)
{
    Ends ends;
    constexpr size_t total = 9 * SoundRing::ringBytes + 12345;

    // The helper's side, as it writes: pieces filled in place, others copied.
    std::thread helper ([&] {
        PcmOutput output (ends.channel[1], ends.ring);

        for (size_t done = 0, size = 1; done < total; size = size * 13 % PcmOutput::maxRoomBytes + 1)
        {
            const auto length = std::min (size, total - done);
            auto* room = output.makeRoom (length);
            ASSERT_NE (room, nullptr);

            for (size_t i = 0; i < length; ++i)
                room[i] = patternAt (done + i);

            output.commit (length);
            done += length;
        }

        EXPECT_TRUE (output.flush());
    });

    std::vector<unsigned char> read;
    unsigned char piece[70000];

    // A reader slower than the helper at first, so that the helper waits for room.
    for (int got, size = 3; read.size() < total && (got = ends.input->read (piece, size, 10000)) > 0; size = size * 5 % 69997 + 1)
    {
        if (read.size() < 3 * SoundRing::ringBytes)
            std::this_thread::yield();

        read.insert (read.end(), piece, piece + got);
    }

    // The helper's end closes only once it has flushed: the input closes its
    // own end when it sees the end, which would fail a flush still under way.
    helper.join();
    ::shutdown (ends.channel[1], SHUT_WR);
    EXPECT_EQ (ends.input->read (piece, 1, 10000), 0);
    EXPECT_TRUE (ends.input->hasEnded());
    ASSERT_EQ (read.size(), total);

    for (size_t i = 0; i < total; ++i)
        ASSERT_EQ (read[i], patternAt (i)) << "byte " << i;
}

TEST (SoundRing, WhatWasWrittenBeforeTheHelperEndedIsStillRead)
{
    Ends ends;
    auto* shared = static_cast<unsigned char*> (::mmap (nullptr, SoundRing::ringBytes, PROT_READ | PROT_WRITE, MAP_SHARED, ends.ring, 0));

    for (size_t i = 0; i < 1000; ++i)
        shared[i] = patternAt (i);

    ends.send (1000);
    ::close (std::exchange (ends.channel[1], -1));

    const auto read = ends.readAll();
    ASSERT_EQ (read.size(), 1000u);
    EXPECT_EQ (read[999], patternAt (999));
    EXPECT_TRUE (ends.input->hasEnded());
    EXPECT_FALSE (ends.input->hasStalled());
    ::munmap (shared, SoundRing::ringBytes);
}

// A helper may end while one of the engine's counts waits unread: the socket is
// then reset, and the reset is reported ahead of the helper's last count and
// notice, which must still be read.
TEST (SoundRing, TheHelpersLastWordsAreReadThoughItEndedWithOneOfOursUnread)
{
    Ends ends;
    constexpr size_t half = SoundRing::ringBytes / 2, total = half + 1000;
    auto* shared = static_cast<unsigned char*> (::mmap (nullptr, SoundRing::ringBytes, PROT_READ | PROT_WRITE, MAP_SHARED, ends.ring, 0));

    for (size_t i = 0; i < total; ++i)
        shared[i] = patternAt (i);

    ends.send (half);
    ends.send (total);
    Notice ended;
    ended.kind = Notice::ended;
    ASSERT_EQ (::send (ends.channel[1], &ended, sizeof (ended), 0), (ssize_t) sizeof (ended));

    // Half the ring read: the engine says so, and the helper never reads it.
    std::vector<unsigned char> first (half);
    ASSERT_EQ (ends.input->read (first.data(), (int) half, 10000), (int) half);
    ::close (std::exchange (ends.channel[1], -1));

    const auto rest = ends.readAll();
    ASSERT_EQ (rest.size(), total - half);
    EXPECT_EQ (rest.back(), patternAt (total - 1));
    EXPECT_TRUE (ends.input->hasEnded());
    EXPECT_EQ (ends.input->getNotice().kind, Notice::ended);
    ::munmap (shared, SoundRing::ringBytes);
}

TEST (SoundRing, ACountNoRingHoldsEndsTheOutputAfterWhatCameBefore)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> counts;
        size_t readable;
    };

    const Case cases[] = {
        { "more than the ring", { SoundRing::ringBytes + 1 }, 0 },
        { "more than the ring after a read", { 100, 100 + SoundRing::ringBytes + 1 }, 100 },
        { "a count going back", { 500, 400 }, 500 },
    };

    for (const auto& [name, counts, readable] : cases)
    {
        Ends ends;

        for (const auto count : counts)
            ends.send (count);

        EXPECT_EQ (ends.readAll().size(), readable) << name;

        // The helper learns the output is over: its end is closed.
        uint64_t anything;
        while (::recv (ends.channel[1], &anything, sizeof (anything), MSG_DONTWAIT) > 0) {}
        EXPECT_EQ (::recv (ends.channel[1], &anything, sizeof (anything), 0), 0) << name;
    }
}

TEST (SoundRing, AMessageOfAnotherSizeOrASecondNoticeEndsTheOutput)
{
    Ends ends;
    const uint32_t half = 10;
    ::send (ends.channel[1], &half, sizeof (half), 0);
    EXPECT_TRUE (ends.readAll().empty());

    Ends twice;
    Notice stopped;
    stopped.kind = Notice::stopped;

    for (const auto* reason : { "first", "second" })
    {
        std::strcpy (stopped.reason, reason);
        ::send (twice.channel[1], &stopped, sizeof (stopped), 0);
    }

    twice.send (1);
    EXPECT_TRUE (twice.readAll().empty());
    EXPECT_STREQ (twice.input->getNotice().reason, "first");
}

TEST (SoundRing, AHelperThatSaysNothingStalls)
{
    Ends ends;
    EXPECT_TRUE (ends.readAll (50).empty());
    EXPECT_TRUE (ends.input->hasStalled());
}

TEST (SoundRing, AHelperThatNeverReadsTheEnginesCountsCannotHoldItUp)
{
    // Each count it announces is read at once; the engine's counts back pile up
    // unread, and must not block the engine when the socket is full.
    Ends ends;
    unsigned char byte;

    for (uint64_t count = 1; count <= 5000; ++count)
    {
        ends.send (count);
        ASSERT_EQ (ends.input->read (&byte, 1, 10000), 1) << count;
    }
}

TEST (SoundRing, TheEnginesRingCannotBeResized)
{
    // A helper that shrank the ring would end the engine with SIGBUS on its next read.
    DecoderService service (juce::File (QEN_DECODER_PATH));
    const auto source = ::memfd_create ("empty-source", MFD_CLOEXEC);
    const auto decode = service.start (source, -1);
    ASSERT_TRUE (decode.failure.isEmpty()) << decode.failure;

    EXPECT_NE (::ftruncate (decode.ring, 0), 0);
    EXPECT_NE (::ftruncate (decode.ring, (off_t) SoundRing::ringBytes * 2), 0);

    for (const auto descriptor : { source, decode.channel, decode.ring, decode.end })
        ::close (descriptor);
}

//==============================================================================
namespace
{
    Notice makeStoppedNotice (const char* reason)
    {
        Notice notice;
        notice.kind = Notice::stopped;
        notice.status = 68;
        // A reason as long as the field, or longer, arrives without its NUL.
        std::memcpy (notice.reason, reason, std::min (std::strlen (reason), sizeof (notice.reason)));
        return notice;
    }
}

// A helper that stops says why beside its counts: what it wrote before is
// still read, and the reason is kept, cut to the notice's size.
TEST (SoundRing, AStoppedNoticeIsKeptAndWhatCameBeforeIsRead)
{
    const std::string longReason (200, 'x');

    for (const auto* reason : { "the decoder tried a forbidden system call (openat)", longReason.c_str() })
    {
        Ends ends;
        const std::vector<unsigned char> written (100, 7);
        ASSERT_EQ (::pwrite (ends.ring, written.data(), written.size(), 0), (ssize_t) written.size());
        ends.send (written.size());

        const auto notice = makeStoppedNotice (reason);
        ASSERT_EQ (::send (ends.channel[1], &notice, sizeof (notice), 0), (ssize_t) sizeof (notice));
        ::shutdown (ends.channel[1], SHUT_WR);

        EXPECT_EQ (ends.readAll(), written);
        EXPECT_EQ (ends.input->getNotice().kind, (uint32_t) Notice::stopped);
        EXPECT_EQ (std::string (ends.input->getNotice().reason), std::string (reason).substr (0, sizeof (notice.reason) - 1));
    }
}

// Only a count's length and a notice's are messages: anything else, longer or
// shorter, ends the output there and is not taken for a notice.
TEST (SoundRing, AMessageOfNeitherLengthEndsTheOutput)
{
    for (const size_t length : { (size_t) 4, sizeof (Notice) - 1, sizeof (Notice) + 1, 2 * sizeof (Notice) })
    {
        Ends ends;
        std::vector<char> message (length, 0);
        const auto notice = makeStoppedNotice ("not a notice");
        std::memcpy (message.data(), &notice, std::min (length, sizeof (notice)));
        ::send (ends.channel[1], message.data(), message.size(), 0);
        ends.send (0);

        EXPECT_TRUE (ends.readAll().empty()) << length;
        EXPECT_EQ (ends.input->getNotice().kind, 0u) << length;
    }
}
