/*
 * Runs the decoding helper as a child process and reads its standard output through a pipe as a
 * JUCE input stream. The constructor spawns the helper with the source on its standard input and
 * the pipe's write end on its standard output. read waits on the pipe with a time limit, and kills
 * the helper when nothing arrives. finish closes the pipe, reaps the child and turns its exit
 * status into words for the file list. The destructor's stop kills and reaps whatever is still
 * running.
 */
#include "screening/DecoderProcess.h"
#include "decoder/StreamHeader.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so that the helper inherits this process's environment.
extern char** environ;

namespace
{
    juce::String describeExit (int status)
    {
        if (WIFSIGNALED (status))
        {
            // SIGXCPU is the signal a process gets when it passes its CPU time limit.
            if (WTERMSIG (status) == SIGXCPU)
                return "The decoder took too long over this file";

            return "The decoder was killed (signal " + juce::String (WTERMSIG (status)) + ")";
        }

        switch (WEXITSTATUS (status))
        {
            // An empty string means success; finish passes it on as such.
            case 0:                         return {};
            case StreamHeader::unreadable:  return "Not a readable audio file";
            case StreamHeader::noSound:     return "No sound in this file";
            case StreamHeader::damaged:     return "The sound in this file is damaged or cut short";
            default:                        return "The decoder failed (exit status " + juce::String (WEXITSTATUS (status)) + ")";
        }
    }
}

DecoderProcess::DecoderProcess (const juce::File& helper, const juce::StringArray& arguments, int sourceDescriptor)
{
    int ends[2];

    // O_CLOEXEC keeps both ends out of other children. dup2 onto the helper's standard output
    // clears the flag on that copy only.
    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        startFailure = "The decoder cannot be started: " + juce::String (strerror (errno));
        return;
    }

    // JUCE keeps its strings as UTF-8: these point into the strings, which outlive the spawn.
    const auto path = helper.getFullPathName();
    std::vector<char*> argv { const_cast<char*> (path.toRawUTF8()) };

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.toRawUTF8()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, sourceDescriptor, STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes every descriptor above standard error in the child, so the helper holds no other open
    // file of ours.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    // Default signals, and a process group of its own, as the MP3 encoder gets:
    // a terminal's Ctrl-C reaches only us, and we end the helper.
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // posix_spawn does not search PATH, so argv[0] must be the helper's full path.
    const auto error = posix_spawn (&process, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    // ends[1] was closed above whether or not the spawn worked. The parent must not keep it, or
    // the read end would never see end of file after the helper exits.
    if (error != 0)
    {
        // With no child, hasStarted is false and stop does not signal anything.
        process = -1;
        ::close (ends[0]);
        startFailure = "The decoder cannot be started: " + juce::String (strerror (error));
        return;
    }

    // A larger pipe lets the helper decode ahead while the engine writes; where the
    // system allows less, the default only means more waits.
    ::fcntl (ends[0], F_SETPIPE_SZ, pipeBytes);
    output = ends[0];
}

DecoderProcess::~DecoderProcess()
{
    stop();
}

int DecoderProcess::read (void* destBuffer, int maxBytesToRead)
{
    while (output >= 0 && maxBytesToRead > 0)
    {
        pollfd ready { output, POLLIN, 0 };
        const auto polled = ::poll (&ready, 1, stallMilliseconds);

        // A timeout with no data marks the helper as hung. finish then reports it as having
        // stopped responding.
        if (polled == 0)
        {
            stalled = true;
            stop();
            break;
        }

        // When poll fails, got is -1 and errno is still poll's, so an EINTR from poll is retried
        // like one from read.
        const auto got = polled > 0 ? ::read (output, destBuffer, (size_t) maxBytesToRead) : -1;

        if (got > 0)
        {
            position += got;
            return (int) got;
        }

        // Both end of file and a real error end the stream; isExhausted is true from then on.
        if (got == 0 || errno != EINTR)
            closeOutput();
    }

    return 0;
}

juce::String DecoderProcess::finish()
{
    if (startFailure.isNotEmpty())
        return startFailure;

    // The read end is closed before waiting. A helper still writing then fails its write and ends,
    // rather than blocking while waitpid waits on it.
    closeOutput();
    const auto reason = reap();
    // After a stall the helper died by SIGKILL, so the stall is reported instead of the signal
    // number.
    return stalled ? "The decoder stopped responding" : reason;
}

void DecoderProcess::stop()
{
    // process is positive only while an unreaped child exists, so a process id already reaped is
    // never signalled.
    if (process > 0)
        ::kill (process, SIGKILL);

    closeOutput();
    reap();
}

void DecoderProcess::closeOutput()
{
    if (output >= 0)
        ::close (std::exchange (output, -1));
}

juce::String DecoderProcess::reap()
{
    if (process <= 0)
        return {};

    int status = 0;
    pid_t reaped;

    while ((reaped = ::waitpid (process, &status, 0)) < 0 && errno == EINTR) {}

    // Cleared after one wait, so a later stop or reap neither signals nor waits again.
    process = -1;
    return reaped < 0 ? "The decoder's end could not be seen" : describeExit (status);
}
