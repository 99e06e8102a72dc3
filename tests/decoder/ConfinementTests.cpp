#include "HelperProcesses.h"
#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "readers/ReportsReadFailure.h"
#include "support/Commands.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

/*  The helper confines every decode before it reads the source. These tests
    make the attempts code that a hostile file took over would make, from a
    library preloaded into the real helper (preload/ForbiddenAttempt.cpp), in
    the middle of one chosen file; each must stop that file with the call's
    name, and leave the next file to decode whole.
*/
namespace
{
    const juce::File helper (QEN_DECODER_PATH);

    /** A sound of seconds that ffmpeg encodes as ALAC into file, and its frames. */
    juce::int64 makeFile (const juce::File& file, int seconds)
    {
        const auto made = qentest::runCommand ("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration="
                                               + juce::String (seconds) + " -ac 2 -c:a alac " + qentest::quoted (file.getFullPathName()));
        EXPECT_EQ (made.exitCode, 0);
        return (juce::int64) seconds * 44100;
    }

    /** What the preloaded library reads, set while the helper starts, then removed. */
    class AttemptEnvironment
    {
    public:
        AttemptEnvironment (const juce::String& attempt, const juce::File& source, const juce::String& target)
        {
            set ("LD_PRELOAD", QEN_FORBIDDEN_ATTEMPT_LIBRARY);
            set ("QEN_TEST_ATTEMPT", attempt);
            set ("QEN_TEST_ATTEMPT_SOURCE", juce::String (source.getSize()));
            set ("QEN_TEST_ATTEMPT_TARGET", target);
        }

        ~AttemptEnvironment()
        {
            for (const auto& name : names)
                ::unsetenv (name.toRawUTF8());
        }

        /** The same, as a shell command's prefix. */
        juce::String asPrefix() const
        {
            juce::String prefix;

            for (const auto& name : names)
                prefix << name << "=" << qentest::quoted (std::getenv (name.toRawUTF8())) << " ";

            return prefix;
        }

    private:
        void set (const juce::String& name, const juce::String& value)
        {
            ::setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
            names.add (name);
        }

        juce::StringArray names;
    };

    /** A process of the test's own for an attempt to kill. */
    class Bystander
    {
    public:
        Bystander()
        {
            char program[] = "/bin/sleep", seconds[] = "120";
            char* arguments[] = { program, seconds, nullptr };
            EXPECT_EQ (::posix_spawn (&process, program, nullptr, nullptr, arguments, environ), 0);
        }

        ~Bystander()
        {
            ::kill (process, SIGKILL);
            ::waitpid (process, nullptr, 0);
        }

        bool isAlive() const { return ::waitpid (process, nullptr, WNOHANG) == 0; }

        pid_t process = -1;
    };

    /** Every frame of reader, read in pieces: false when a read failed. */
    bool readWhole (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer (2, 8192);
        auto* const* channels = reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers());
        auto whole = true;

        for (juce::int64 position = 0; position < reader.lengthInSamples && whole; position += buffer.getNumSamples())
            whole = reader.readSamples (channels, 2, 0, position, buffer.getNumSamples());

        return whole;
    }

    /** An attempt, and how the file it is made in fails. */
    struct Attempt
    {
        const char* name;
        const char* call;
        const char* failure = nullptr; // where it is not the filter's stop
    };

    const Attempt attempts[] = {
        { "open", "openat" },   // /etc/passwd, for reading
        { "create", "openat" }, // a file in the temporary folder
        { "truncate", "truncate" },
        { "inet socket", "socket" },
        { "unix socket", "socket" },
        { "connect", "connect" }, // the channel, a socket made before confining
        { "execve", "execve" },   // /bin/true
        { "fork", "clone" },
        { "kill", "kill" },              // a process of the test's
        { "ptrace", "ptrace" },          // PTRACE_TRACEME
        { "mprotect", "mprotect" },      // memory made executable
        { "mmap", "mmap" },              // executable memory mapped
        { "sigaction", "rt_sigaction" }, // the filter's signal ignored
        // What a failed assertion of FFmpeg's does is allowed: the child ends as it would unconfined.
        { "abort", "", "the decoder was killed (signal 6)" },
    };

    class ForbiddenAttemptTest : public ::testing::TestWithParam<Attempt>
    {};
}

TEST_P (ForbiddenAttemptTest, StopsTheFileWithTheCallsNameAndTheNextFileReads)
{
    const auto& attempt = GetParam();
    qentest::TemporaryFolder folder;
    const auto attacked = folder.getChildFile ("attacked.m4a");
    const auto next = folder.getChildFile ("next.m4a");
    const auto created = folder.getChildFile ("created");
    ASSERT_TRUE (folder.getChildFile ("kept").replaceWithText ("kept"));
    const auto frames = makeFile (next, 3);
    makeFile (attacked, 10);

    Bystander bystander;
    const auto target = juce::String (attempt.name) == "kill"   ? juce::String (bystander.process)
                      : juce::String (attempt.name) == "create" ? created.getFullPathName()
                                                                : folder.getChildFile ("kept").getFullPathName();

    // A registry of its own, whose helper starts with the library preloaded.
    const FormatRegistry registry (helper);
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String failure;
    {
        const AttemptEnvironment environment (attempt.name, attacked, target);
        reader = registry.openReader (attacked, InputType::decoded, &failure);
    }

    // Stopped mid-file, or before the sound's start reached the engine.
    if (reader != nullptr)
    {
        EXPECT_FALSE (readWhole (*reader));
        failure = dynamic_cast<const ReportsReadFailure&> (*reader).getReadFailure();
    }

    EXPECT_EQ (failure, attempt.failure != nullptr ? juce::String (attempt.failure)
                                                   : "the decoder tried a forbidden system call (" + juce::String (attempt.call) + ")");
    EXPECT_TRUE (qentest::findHelperDecodes().isEmpty());
    EXPECT_TRUE (bystander.isAlive());
    EXPECT_FALSE (created.exists());
    EXPECT_EQ (folder.getChildFile ("kept").loadFileAsString(), "kept");

    const auto nextReader = registry.openReader (next, InputType::decoded);
    ASSERT_NE (nextReader, nullptr);
    EXPECT_EQ (nextReader->lengthInSamples, frames);
    EXPECT_TRUE (readWhole (*nextReader));
}

INSTANTIATE_TEST_SUITE_P (Confinement, ForbiddenAttemptTest, ::testing::ValuesIn (attempts),
                          [] (const auto& test) { return juce::String (test.param.name).replace (" ", "_").toStdString(); });

//==============================================================================
namespace
{
    /** What --version says of this machine's Landlock: its ABI, 0 for none. */
    int getLandlockAbi()
    {
        const auto said = qentest::runCommand (qentest::quoted (helper.getFullPathName()) + " --version").output;
        return said.fromFirstOccurrenceOf ("Landlock: ABI ", false, false).getIntValue();
    }

    /** An attempt in decode mode with some of the confinement taken away, and
        what the library or the helper must say of it on standard error.
    */
    struct LayerCase
    {
        const char* name;
        const char* options;
        const char* attempt;
        const char* said;
        bool truncates; // the kept file is emptied
        int minimumAbi; // of the kernel, for the case to mean anything
    };

    const LayerCase layerCases[] = {
        // The filter stops a call before Landlock sees it.
        { "filter_open", "", "open", "qen-decoder: the decoder tried a forbidden system call (openat)", false, 0 },
        // Landlock alone refuses every path.
        { "landlock_open", "--test-without-syscall-filter", "open", "qen-attempt: open: errno 13", false, 1 },
        { "landlock_create", "--test-without-syscall-filter", "create", "qen-attempt: create: errno 13", false, 1 },
        { "landlock_execve", "--test-without-syscall-filter", "execve", "qen-attempt: execve: errno 13", false, 1 },
        { "landlock_truncate", "--test-without-syscall-filter", "truncate", "qen-attempt: truncate: errno 13", false, 3 },
        // Debian 12's kernel, ABI 2: paths are refused, but truncating one is
        // a right it does not know; the filter refuses that call.
        { "landlock_2_open", "--test-without-syscall-filter --test-landlock-abi=2", "open", "qen-attempt: open: errno 13", false, 2 },
        { "landlock_2_truncate", "--test-without-syscall-filter --test-landlock-abi=2", "truncate", "qen-attempt: truncate: done", true, 3 },
    };

    class ConfinementLayerTest : public ::testing::TestWithParam<LayerCase>
    {};
}

TEST_P (ConfinementLayerTest, RefusesWhatItHandles)
{
    const auto& c = GetParam();

    if (getLandlockAbi() < c.minimumAbi)
        GTEST_SKIP() << "this kernel's Landlock is older than ABI " << c.minimumAbi;

    qentest::TemporaryFolder folder;
    const auto source = folder.getChildFile ("source.m4a");
    const auto kept = folder.getChildFile ("kept");
    const auto target = juce::String (c.attempt) == "create" ? folder.getChildFile ("created") : kept;
    makeFile (source, 10);
    ASSERT_TRUE (kept.replaceWithText ("kept"));

    // Its standard error through the pipe runCommand reads: the helper may write no file.
    const AttemptEnvironment environment (c.attempt, source, target.getFullPathName());
    const auto said = qentest::runCommand (environment.asPrefix() + qentest::quoted (helper.getFullPathName()) + " decode "
                                           + c.options + " < " + qentest::quoted (source.getFullPathName()) + " 2>&1 > /dev/null");

    EXPECT_TRUE (said.output.contains (c.said)) << said.output;
    EXPECT_EQ (kept.getSize(), c.truncates ? 0 : 4);
    EXPECT_FALSE (folder.getChildFile ("created").exists());
}

INSTANTIATE_TEST_SUITE_P (Confinement, ConfinementLayerTest, ::testing::ValuesIn (layerCases),
                          [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
TEST (Confinement, TheServerAndADecodeRunWithoutPrivilegesUnderTheFilter)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("long.m4a");
    makeFile (file, 60);

    // Its decode waits for the engine to read: it is there to look at.
    const FormatRegistry registry (helper);
    const auto reader = registry.openReader (file, InputType::decoded);
    ASSERT_NE (reader, nullptr);

    const auto servers = qentest::findHelperServers();
    const auto decodes = qentest::findHelperDecodes();
    ASSERT_EQ (servers.size(), 1);
    ASSERT_EQ (decodes.size(), 1);

    // The child's filter stacks on the server's.
    const std::pair<juce::String, const char*> processes[] = { { servers[0], "1" }, { decodes[0], "2" } };

    for (const auto& [process, filters] : processes)
    {
        const auto status = juce::File ("/proc/" + process + "/status").loadFileAsString();
        EXPECT_TRUE (status.contains ("NoNewPrivs:\t1\n")) << status;
        EXPECT_TRUE (status.contains ("Seccomp:\t2\n")) << status;
        EXPECT_TRUE (status.contains ("Seccomp_filters:\t" + juce::String (filters) + "\n")) << status;
    }
}

TEST (Confinement, TheVersionSaysWhatConfinementApplies)
{
    const auto said = qentest::runCommand (qentest::quoted (helper.getFullPathName()) + " --version");
    EXPECT_EQ (said.exitCode, 0);

    const auto lines = juce::StringArray::fromLines (said.output.trim());
    ASSERT_EQ (lines.size(), 2) << said.output;
    EXPECT_TRUE (lines[0].startsWith ("qen-decoder ")) << lines[0];
    EXPECT_TRUE (lines[1].matchesWildcard ("seccomp: yes, Landlock: ABI *", false) || lines[1] == "seccomp: yes, Landlock: none")
        << lines[1];
}
