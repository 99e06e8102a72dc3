/*  qen-decoder: reads the sound of audio and video files with FFmpeg's
    libraries, for qenConverter's engine.

        qen-decoder decode [FRAMES]   < SOURCE   > HEADER PCM
        qen-decoder serve             < SOCKET
        qen-decoder --version

    In decode mode the source comes as an open descriptor on standard input and
    is only read by position; the helper opens no path. It limits itself before
    it looks at the source, writes the header (StreamHeader.h) and the samples
    on standard output, and its diagnostics, one short line each, on standard
    error. Exit statuses are ExitStatus's. FRAMES, a length the engine
    counted in an earlier run on the same file, spares decoding the file once
    more to count them where the container records no exact length.

    In serve mode, which the engine uses, it decodes each file a request on the
    socket names in a child process of its own, as decode mode does (ForkServer),
    but puts the header and the samples in the ring the engine shares with it
    (SoundRing.h) rather than through a pipe.

    Either way, what decodes is confined before it reads the source
    (Confinement.h); --version says what confinement this machine allows.
*/

#include "AudioDecoder.h"
#include "Confinement.h"
#include "ForbiddenCallReport.h"
#include "ForkServer.h"
#include "PacketWalk.h"
#include "TagCollector.h"
#include "protocol/ExitStatus.h"
#include "protocol/Request.h"
#include "protocol/SoundRing.h"

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

extern "C"
{
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace
{
    constexpr rlim_t addressSpaceBytes = rlim_t (2) << 30;
    constexpr rlim_t cpuSeconds = 30 * 60;
    constexpr size_t largestAllocation = 256u << 20;
    constexpr int diagnosticLines = 20;

    /** Limits set before any input is seen: decoding a hostile file can then
        neither take the machine's memory, nor spin for ever, nor write a file.
    */
    void limitResources()
    {
        const std::pair<int, rlim_t> limits[] = { { RLIMIT_AS, addressSpaceBytes }, { RLIMIT_CPU, cpuSeconds }, { RLIMIT_FSIZE, 0 }, { RLIMIT_CORE, 0 } };

        for (const auto& [resource, value] : limits)
        {
            const rlimit limit { value, value };
            setrlimit (resource, &limit);
        }

        av_max_alloc (largestAllocation);
    }

    /** FFmpeg's messages, errors only and a bounded number of them. */
    void logToStandardError (void* context, int level, const char* format, va_list arguments)
    {
        static int linesLeft = diagnosticLines;
        static int printPrefix = 1;

        if (level > AV_LOG_ERROR || linesLeft <= 0)
            return;

        char line[256];
        av_log_format_line2 (context, level, format, arguments, line, sizeof (line), &printPrefix);

        if (std::strchr (line, '\n') != nullptr)
            --linesLeft;

        std::fputs (line, stderr);
    }

    int fail (int status, const std::string& problem)
    {
        std::fprintf (stderr, "qen-decoder: %s\n", problem.c_str());
        return status;
    }

    /** The frames a second pass over the source gives: counted from its packets
        where they say their lengths exactly, else decoded. Packet durations are
        no substitute: Matroska's and ASF's are missing or rounded, CAF's count
        the padding, and raw streams have none before they are parsed.
    */
    int64_t countFrames (int descriptor, int rate, std::string& problem)
    {
        DemuxedSource walk (descriptor);

        if (const auto opened = walk.open(); opened != 0)
        {
            problem = walk.problem;
            return -1;
        }

        if (const auto walked = PacketWalk::countFrames (walk, rate); walked >= 0)
            return walked;

        if (const auto opened = walk.open(); opened != 0)
        {
            problem = walk.problem;
            return -1;
        }

        AudioDecoder counter (walk);

        if (counter.open() != 0)
        {
            problem = counter.problem;
            return -1;
        }

        return counter.countFrames();
    }

    /** The length of the source's sound at the decoded rate: what the container
        records where it is exact, else counted, or -1 where the engine takes
        the length at the end (Request::lengthAtEnd).
    */
    int64_t findLength (const DemuxedSource& source, int descriptor, int rate, int64_t countedBefore, std::string& problem)
    {
        const auto recorded = source.getRecordedFrames (rate);
        return recorded >= 0                         ? recorded
             : countedBefore >= 0                    ? countedBefore
             : countedBefore == Request::lengthAtEnd ? -1
                                                     : countFrames (descriptor, rate, problem);
    }

    int decode (int64_t countedBefore, bool served)
    {
        constexpr int input = STDIN_FILENO;
        DemuxedSource source (input);

        if (const auto opened = source.open(); opened != 0)
            return fail (opened, source.problem);

        AudioDecoder decoder (source);

        if (const auto opened = decoder.open(); opened != 0)
            return fail (opened, decoder.problem);

        auto header = decoder.getHeader();
        std::string problem;
        header.frames = findLength (source, input, (int) header.sampleRate, countedBefore, problem);

        if (header.frames < 0 && countedBefore != Request::lengthAtEnd)
            return fail (ExitStatus::unreadable, problem);

        const auto output = served ? std::make_unique<PcmOutput> (STDOUT_FILENO, SoundRing::childDescriptor)
                                   : std::make_unique<PcmOutput> (STDOUT_FILENO);
        output->writeHeader (header, decoder.getCodecName(), source.getContainerName(), TagCollector (source).getBlock());

        if (const auto decoded = decoder.decodeTo (*output, header.frames); decoded != 0)
            return fail (decoded, decoder.problem);

        output->endSound (decoder.getFramesWritten());
        return 0;
    }
}

namespace
{
    /** Takes the tests' options of decode mode out of arguments (Confinement::TestSeam). */
    Confinement::TestSeam takeTestSeam (std::vector<std::string>& arguments)
    {
        Confinement::TestSeam seam;
        const std::string abiOption = "--test-landlock-abi=";

        for (auto argument = arguments.begin(); argument != arguments.end();)
        {
            if (argument->compare (0, abiOption.size(), abiOption) == 0)
                seam.landlockAbi = std::atoi (argument->c_str() + abiOption.size());
            else if (*argument == "--test-without-syscall-filter")
                seam.filtersCalls = false;
            else
            {
                ++argument;
                continue;
            }

            argument = arguments.erase (argument);
        }

        return seam;
    }

    int serve()
    {
        // The children's confinement is made before the server's, which forbids making it.
        Confinement child, server;

        if (! child.prepare (SyscallFilter::Role::decode, {}) || ! server.prepare (SyscallFilter::Role::server, {}) || ! server.apply())
            return fail (ExitStatus::unconfined, "cannot confine itself");

        return ForkServer (STDIN_FILENO, [&child] (int64_t counted) {
                   ForbiddenCallReport::sendNoticesOn (STDOUT_FILENO);
                   return child.apply() ? decode (counted, true) : fail (ExitStatus::unconfined, "cannot confine itself");
               })
            .run();
    }

    int decodeAlone (int64_t countedBefore, Confinement::TestSeam seam)
    {
        Confinement confinement;

        if (! confinement.prepare (SyscallFilter::Role::decode, seam) || ! confinement.apply())
            return fail (ExitStatus::unconfined, "cannot confine itself");

        return decode (countedBefore, false);
    }
}

int main (int argc, char** argv)
{
    std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto mode = arguments.empty() ? std::string() : arguments[0];

    // Before the limits, which allow no file to be written.
    if (mode == "--version" && arguments.size() == 1)
    {
        std::printf ("qen-decoder %s\n%s\n", QEN_VERSION, Confinement::describe().c_str());
        return 0;
    }

    limitResources();

    // A reader that goes away ends the helper through a failed write, not a signal.
    std::signal (SIGPIPE, SIG_IGN);
    av_log_set_callback (logToStandardError);

    // The demuxers write dates into the metadata (a QuickTime creation time)
    // through glibc, which reads the time zone's file the first time: read it
    // now, before the helper confines itself and can open nothing.
    tzset();

    if (mode == "serve" && arguments.size() == 1)
        return serve();

    const auto seam = mode == "decode" ? takeTestSeam (arguments) : Confinement::TestSeam {};
    char* end = nullptr;
    const auto countedBefore = arguments.size() == 2 ? std::strtoll (arguments[1].c_str(), &end, 10) : -1;

    if (mode != "decode" || arguments.size() > 2 || (arguments.size() == 2 && (*end != 0 || end == arguments[1].c_str() || countedBefore < 0)))
        return fail (ExitStatus::usage, "usage: qen-decoder decode [FRAMES] < SOURCE, qen-decoder serve < SOCKET, "
                                        "or qen-decoder --version");

    return decodeAlone (countedBefore, seam);
}
