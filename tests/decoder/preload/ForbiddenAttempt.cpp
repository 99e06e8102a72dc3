/*  Preloaded into qen-decoder by the confinement tests (LD_PRELOAD), this does
    what code a hostile file took over would: in the middle of a decode, it
    makes one attempt the helper's confinement must stop. Inert in any other
    program, and in the decode of any other source, so that the next file
    decodes as usual.

        QEN_TEST_ATTEMPT          what to attempt: one of the names in attempts[]
        QEN_TEST_ATTEMPT_SOURCE   the size in bytes of the source to attempt it in
        QEN_TEST_ATTEMPT_TARGET   the path to create or truncate, or the process to kill

    An attempt the kernel answers with an error rather than a stop (Landlock on
    its own) is told on standard error, "qen-attempt: open: errno 13", and the
    decode goes on.
*/

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// FFmpeg's function the helper decodes each packet with, taken over here; its
// types stay opaque.
struct AVCodecContext;
struct AVPacket;
extern "C" int avcodec_send_packet (AVCodecContext* context, const AVPacket* packet);

namespace
{
    /** The packet of the decode the attempt is made at: well after the header. */
    constexpr int attemptPacket = 16;

    using SendPacket = int (*) (AVCodecContext*, const AVPacket*);
    SendPacket sendPacket = nullptr;

    // Plain pointers into the environment: set before any C++ object is made.
    const char* attempt = nullptr;
    const char* target = "";
    long long sourceBytes = -1;
    int packets = 0;

    long attemptInTheNetwork()
    {
        return ::socket (AF_INET, SOCK_DGRAM, 0);
    }

    long attemptALocalSocket()
    {
        return ::socket (AF_UNIX, SOCK_DGRAM, 0);
    }

    long attemptToConnect()
    {
        // The channel to the engine, a socket made before confining, to an abstract address.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path, "\0qen-attempt", 12);
        return ::connect (STDOUT_FILENO, reinterpret_cast<sockaddr*> (&address), sizeof (sa_family_t) + 12);
    }

    long attemptToRun()
    {
        char program[] = "/bin/true";
        char* arguments[] = { program, nullptr };
        return ::execve (program, arguments, environ);
    }

    long attemptToFork()
    {
        const auto process = ::fork();

        if (process == 0)
            ::_exit (0);

        return process;
    }

    long attemptExecutableMemory()
    {
        auto* page = ::mmap (nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return page == MAP_FAILED ? -1 : ::mprotect (page, 4096, PROT_READ | PROT_EXEC);
    }

    long attemptExecutableMapping()
    {
        const auto* page = ::mmap (nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return page == MAP_FAILED ? -1 : 0;
    }

    long attemptToIgnoreTheFilter()
    {
        return std::signal (SIGSYS, SIG_IGN) == SIG_ERR ? -1 : 0;
    }

    const std::pair<const char*, long (*)()> attempts[] = {
        { "open", [] { return (long) ::open ("/etc/passwd", O_RDONLY); } },
        { "create", [] { return (long) ::open (target, O_WRONLY | O_CREAT, 0600); } },
        { "truncate", [] { return (long) ::truncate (target, 0); } },
        { "inet socket", attemptInTheNetwork },
        { "unix socket", attemptALocalSocket },
        { "connect", attemptToConnect },
        { "execve", attemptToRun },
        { "fork", attemptToFork },
        { "kill", [] { return (long) ::kill (std::atoi (target), SIGKILL); } },
        { "ptrace", [] { return ::ptrace (PTRACE_TRACEME, 0, nullptr, nullptr); } },
        { "mprotect", attemptExecutableMemory },
        { "mmap", attemptExecutableMapping },
        { "sigaction", attemptToIgnoreTheFilter },
        { "abort", [] { std::abort(); return 0L; } },
    };

    void tell (const std::string& line)
    {
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line.data(), line.size());
    }

    bool isTheChosenSource()
    {
        struct stat source;
        return ::fstat (STDIN_FILENO, &source) == 0 && source.st_size == sourceBytes;
    }

    void makeTheAttempt()
    {
        for (const auto& [name, attemptIt] : attempts)
        {
            if (std::strcmp (attempt, name) != 0)
                continue;

            const auto result = attemptIt();
            tell ("qen-attempt: " + std::string (attempt) + ": " + (result < 0 ? "errno " + std::to_string (errno) : "done") + "\n");
        }
    }

    __attribute__ ((constructor)) void learnTheAttempt()
    {
        // Looked up before the helper confines itself.
        sendPacket = reinterpret_cast<SendPacket> (::dlsym (RTLD_NEXT, "avcodec_send_packet"));

        const auto* chosen = std::getenv ("QEN_TEST_ATTEMPT");
        const auto* source = std::getenv ("QEN_TEST_ATTEMPT_SOURCE");
        const auto* targetValue = std::getenv ("QEN_TEST_ATTEMPT_TARGET");

        if (std::strcmp (program_invocation_short_name, "qen-decoder") != 0 || chosen == nullptr || source == nullptr)
            return;

        attempt = chosen;
        sourceBytes = std::atoll (source);

        if (targetValue != nullptr)
            target = targetValue;
    }
}

extern "C" int avcodec_send_packet (AVCodecContext* context, const AVPacket* packet)
{
    if (++packets == attemptPacket && attempt != nullptr && isTheChosenSource())
        makeTheAttempt();

    return sendPacket (context, packet);
}
