#include "output/LamePipeWriter.h"
#include "processes/ChildSpawn.h"
#include "posix/RetryOnInterrupt.h"
#include "posix/ErrorText.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36's header declares pidfd_open without C linkage for C++.
extern "C"
{
#include <sys/pidfd.h>
}

namespace
{
    // lame writes its LAME/Info header (the encoder delay and padding that gapless
    // decoders trim) only into an output it opened by name; to "-" it writes none.
    // This name opens its own standard output, the file the writer created, again:
    // no name in the destination folder is ever looked up by the encoder.
    constexpr const char* outputName = "/proc/self/fd/1";

    constexpr const char* stoppedEarly = "The MP3 encoder stopped before the end of its input";

    template <typename Sample>
    void interleave (const int** samples, int numChannels, char* destination, int numSamples)
    {
        using Data = juce::AudioData;
        using Source = Data::NonInterleavedSource<Data::Format<Data::Int32, Data::NativeEndian>>;
        using Destination = Data::InterleavedDest<Data::Format<Sample, Data::LittleEndian>>;

        Data::interleaveSamples (Source { reinterpret_cast<typename Source::DataType> (samples), numChannels },
                                 Destination { reinterpret_cast<typename Destination::DataType> (destination), numChannels },
                                 numSamples);
    }
}

LamePipeWriter::LamePipeWriter (OutputFileStream* destination, const juce::File& encoder,
                                const juce::StringArray& encodingArguments, double rate, unsigned int bits)
    : juce::AudioFormatWriter (destination, "MP3 file", rate, 2, bits),
      file (destination->getOutputFile())
{
    juce::StringArray arguments { encoder.getFullPathName(), "--quiet" };
    arguments.addArray (encodingArguments);
    arguments.addArray ({ "-r", "-s", juce::String (juce::roundToInt (rate)), "--bitwidth", juce::String (bits),
                          "--signed", "--little-endian", "-", outputName });

    start (arguments, file.getDescriptor());
}

LamePipeWriter::~LamePipeWriter()
{
    if (encoderProcess < 0)
        return;

    if (file.isAbandoned())
        stopEncoder();
    else
        finishEncoding();
}

//==============================================================================
void LamePipeWriter::start (const juce::StringArray& arguments, int outputHandle)
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        fail ("The MP3 encoder cannot be started: " + juce::String (Posix::describeError (errno)));
        return;
    }

    // Fails quietly where the system allows less; the default pipe only keeps the
    // encoder waiting more often.
    ::fcntl (ends[1], F_SETPIPE_SZ, pipeBytes);

    int error = 0;
    encoderProcess = ChildSpawn::start (arguments, ends[0], outputHandle, error);
    ::close (ends[0]);

    if (encoderProcess < 0)
    {
        ::close (ends[1]);
        fail ("The MP3 encoder cannot be started: " + juce::String (Posix::describeError (error)));
        return;
    }

    input = ends[1];
    ::fcntl (input, F_SETFL, O_NONBLOCK);
    processHandle = pidfd_open (encoderProcess, 0);
}

//==============================================================================
bool LamePipeWriter::write (const int** samplesToWrite, int numSamples)
{
    if (input < 0)
        return false;

    const auto numBytes = (size_t) numSamples * numChannels * (bitsPerSample / 8);

    if (numBytes > interleavedCapacity)
    {
        interleaved.realloc (numBytes);
        interleavedCapacity = numBytes;
    }

    if (bitsPerSample == 16)
        interleave<juce::AudioData::Int16> (samplesToWrite, (int) numChannels, interleaved, numSamples);
    else
        interleave<juce::AudioData::Int24> (samplesToWrite, (int) numChannels, interleaved, numSamples);

    return writeToEncoder (interleaved, numBytes);
}

bool LamePipeWriter::writeToEncoder (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = Posix::retryOnInterrupt ([&] { return ::write (input, data, numBytes); });

        if (written > 0)
        {
            data += written;
            numBytes -= (size_t) written;
            continue;
        }

        if (errno != EAGAIN)
        {
            // EPIPE: the encoder has closed its input, so it has ended or is ending.
            endEncoder();
            fail (stoppedEarly);
            return false;
        }

        pollfd room { input, POLLOUT, 0 };
        const auto ready = ::poll (&room, 1, stallMilliseconds);

        if (ready == 0)
        {
            fail ("The MP3 encoder stopped responding");
            stopEncoder();
            return false;
        }
    }

    return true;
}

//==============================================================================
void LamePipeWriter::finishEncoding()
{
    // lame reads its input to the end before it exits: one that has gone while
    // some of it still waits in the pipe, whatever its status, did not encode
    // all of it. The pipe can hold a short file whole, so that is looked at
    // before the pipe is closed.
    const auto leftEarly = leftInputUnread();
    endEncoder();

    if (leftEarly)
        fail (stoppedEarly);
}

bool LamePipeWriter::leftInputUnread() const
{
    for (auto waited = 0; waited < stallMilliseconds; waited += pollMilliseconds)
    {
        int unread = 0;

        if (::ioctl (input, FIONREAD, &unread) != 0 || unread == 0)
            return false;

        if (hasExited())
            return true;

        pollfd exited { processHandle, POLLIN, 0 };
        ::poll (&exited, processHandle >= 0 ? 1 : 0, pollMilliseconds);
    }

    // Stalled: endEncoder says so.
    return false;
}

void LamePipeWriter::endEncoder()
{
    closeInput();

    if (! waitForExit (stallMilliseconds))
    {
        fail ("The MP3 encoder stopped responding");
        stopEncoder();
    }
}

bool LamePipeWriter::hasExited() const
{
    siginfo_t info {};
    return ::waitid (P_PID, (id_t) encoderProcess, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == encoderProcess;
}

bool LamePipeWriter::waitForExit (int timeoutMilliseconds)
{
    if (processHandle >= 0)
    {
        pollfd exited { processHandle, POLLIN, 0 };
        const auto ready = Posix::retryOnInterrupt ([&] { return ::poll (&exited, 1, timeoutMilliseconds); });

        if (ready == 0)
            return false;
    }

    int status = 0;
    const auto reaped = Posix::retryOnInterrupt ([&] { return ::waitpid (encoderProcess, &status, 0); });

    encoderProcess = -1;

    if (processHandle >= 0)
        ::close (std::exchange (processHandle, -1));

    if (reaped < 0)
        fail ("The MP3 encoder's end could not be seen: " + juce::String (Posix::describeError (errno)));
    else if (const auto reason = describeExit (status); reason.isNotEmpty())
        fail (reason);

    return true;
}

void LamePipeWriter::stopEncoder()
{
    ::kill (encoderProcess, SIGKILL);
    closeInput();
    waitForExit (-1);
}

void LamePipeWriter::closeInput()
{
    if (input >= 0)
        ::close (std::exchange (input, -1));
}

void LamePipeWriter::fail (const juce::String& reason)
{
    // The file keeps the first reason: the cause, not what followed from it.
    file.fail (reason);
}

juce::String LamePipeWriter::describeExit (int status) const
{
    // lame says no more than "Error writing mp3 output" when its output cannot
    // grow: the file's limits tell the user why.
    if (WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ)
        return OutputFile::describeError (EFBIG, file.getFolder());

    if (WIFSIGNALED (status))
        return "The MP3 encoder was killed (signal " + juce::String (WTERMSIG (status)) + ")";

    if (WEXITSTATUS (status) == 0)
        return {};

    struct statvfs space;

    if (::fstatvfs (file.getDescriptor(), &space) == 0 && space.f_bavail == 0)
        return OutputFile::describeError (ENOSPC, file.getFolder());

    return "The MP3 encoder failed (exit status " + juce::String (WEXITSTATUS (status)) + ")";
}
