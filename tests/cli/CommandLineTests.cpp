/*
 * Checks the command-line parser and the formatting of the progress line. The local parse helper
 * splits a string on spaces the way a shell would, with double quotes holding a token together,
 * and hands the tokens to CommandLine::parse. Each test then reads the result's commandLine, which
 * is empty on a usage error and then paired with an error text. Tables of cases drive the tests,
 * and each failure message names the arguments that caused it.
 */
#include "support/TestSupport.h"

#include "cli/CommandLine.h"
#include "cli/ProgressLine.h"
#include "output/OutputChoice.h"

namespace
{
    ParsedCommandLine parse (const juce::String& arguments)
    {
        // Double quotes keep "24 bit AIFF" as one token, but fromTokens leaves the quote
        // characters in it.
        auto tokens = juce::StringArray::fromTokens (arguments, " ", "\"");

        // Strip those quotes so the parser sees 24 bit AIFF, as it would from a shell.
        for (auto& token : tokens)
            token = token.unquoted();

        return CommandLine::parse (tokens);
    }
}

TEST (CommandLine, OptionsAsSoxFlacAndLameUsersWriteThem)
{
    struct Case
    {
        const char* arguments;
        int choice;
        const char* out;
        int jobs;
        bool quiet;
        int paths;
        // Both default to on; only the --no-tags and --no-verify cases expect them off.
        bool tags = true;
        bool readingBack = true;
    };

    const Case cases[] = {
        { "a.wav", wav16, "", 0, false, 1, true },
        { "--to flac-medium a.wav b.wav", flacMedium, "", 0, false, 2, true },
        { "--to=mp3-192 a.wav", mp3Cbr192, "", 0, false, 1, true },
        { "-t ogg-320 -o out -j 3 -q a.wav", ogg320, "out", 3, false, 1, true },
        { "--to FLAC-HIGH --quiet a.wav", flacHigh, "", 0, true, 1, true },
        { "--to \"24 bit AIFF\" a.wav", aiff24, "", 0, false, 1, true },
        { "--out=dest --jobs=12 folder", wav16, "dest", 12, false, 1, true },
        { "-- -starts-with-dash.wav", wav16, "", 0, false, 1, true },
        { "--no-tags --to flac-high memo.wav", flacHigh, "", 0, false, 1, false },
        { "--no-verify -t flac-low a.wav", flacLow, "", 0, false, 1, true, false },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.arguments);
        // Stop on a failed parse, because the checks below dereference the optional.
        ASSERT_TRUE (parsed.commandLine.has_value()) << c.arguments << ": " << parsed.error;

        const auto& line = *parsed.commandLine;
        EXPECT_EQ (line.action, CommandLine::Action::convert) << c.arguments;
        EXPECT_EQ (line.choice, c.choice) << c.arguments;
        // An empty out means no folder was given, so a default File is expected; a given folder is
        // resolved against the working directory.
        EXPECT_EQ (line.outputFolder, juce::String (c.out).isEmpty() ? juce::File()
                                                                     : juce::File::getCurrentWorkingDirectory().getChildFile (c.out))
            << c.arguments;
        EXPECT_EQ (line.jobs, c.jobs) << c.arguments;
        EXPECT_EQ (line.paths.size(), c.paths) << c.arguments;
        EXPECT_EQ (line.tags, c.tags) << c.arguments;
        EXPECT_EQ (line.readingBack, c.readingBack) << c.arguments;
    }

    EXPECT_TRUE (parse ("-q a.wav").commandLine->quiet);
    // Paths are kept as full path names resolved against the working directory.
    EXPECT_EQ (parse ("a.wav").commandLine->paths[0], juce::File::getCurrentWorkingDirectory().getChildFile ("a.wav").getFullPathName());
}

// help, version and choices parse without any path, while info, like converting, still needs one,
// as the "--info" usage error shows.
TEST (CommandLine, ActionsNeedNoPathsButConvertingAndInfoDo)
{
    EXPECT_EQ (parse ("--help").commandLine->action, CommandLine::Action::help);
    EXPECT_EQ (parse ("-V").commandLine->action, CommandLine::Action::version);
    EXPECT_EQ (parse ("--choices").commandLine->action, CommandLine::Action::choices);
    EXPECT_EQ (parse ("--info x.flac").commandLine->action, CommandLine::Action::info);
}

TEST (CommandLine, UsageErrorsSayWhatIsWrong)
{
    struct Case
    {
        const char* arguments;
        const char* error;
    };

    // Errors are matched by prefix, so a message may go on past the text given here. A value
    // attached with = to a flag that takes none counts as an unknown option, and --jobs accepts
    // neither zero nor a negative number.
    const Case cases[] = {
        { "", "no files or folders given" },
        { "--info", "no files or folders given" },
        { "--to", "--to needs a value" },
        { "--to mp4 a.wav", "unknown output \"mp4\"" },
        { "--jobs 0 a.wav", "--jobs takes a whole number" },
        { "--jobs two a.wav", "--jobs takes a whole number" },
        { "--jobs -1 a.wav", "--jobs takes a whole number" },
        { "--out= a.wav", "--out needs a folder" },
        { "--frobnicate a.wav", "unknown option --frobnicate" },
        { "--help=yes", "unknown option --help=yes" },
        { "--no-verify=yes a.wav", "unknown option --no-verify=yes" },
        { "- a.wav", "unknown option -" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.arguments);
        EXPECT_FALSE (parsed.commandLine.has_value()) << c.arguments;
        EXPECT_TRUE (parsed.error.startsWith (c.error)) << c.arguments << ": " << parsed.error;
    }
}

TEST (ProgressLine, SaysFilesPercentSpeedAndTimeLeft)
{
    struct Case
    {
        int done, total;
        double fraction, speed, secondsLeft;
        const char* text;
    };

    // Zero speed leaves out the speed and the time left. The percent is cut down, not rounded
    // (0.999 shows 99%), and 1.2 is held at 100%. The time left is rounded up (42.2 s shows 0:43),
    // gains hours past an hour (3725 s shows 1:02:05), and a negative time shows 0:00. Speed keeps
    // one decimal (18.46 shows 18.5).
    const Case cases[] = {
        { 0, 200, 0.0, 0.0, 0.0, "0/200 files  0%" },
        { 12, 200, 0.37, 18.46, 42.2, "12/200 files  37%  18.5x real time  0:43 left" },
        { 3, 12, 0.999, 2.0, 3725.0, "3/12 files  99%  2.0x real time  1:02:05 left" },
        { 12, 12, 1.2, 40.0, -1.0, "12/12 files  100%  40.0x real time  0:00 left" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProgressLine::format (c.done, c.total, c.fraction, c.speed, c.secondsLeft), c.text);
}
