#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct ParsedCommandLine;

/** What qenconvert was asked to do, read from its arguments as sox, flac and
    lame users expect: long options with a value after a space or an equals
    sign, their one-letter forms, and "--" before paths that start with a dash.
*/
struct CommandLine
{
    enum class Action
    {
        convert,
        info,
        choices,
        help,
        version
    };

    Action action = Action::convert;
    int choice = 0;
    juce::File outputFolder; // none: each output beside its source
    int jobs = 0;            // 0: one per core
    bool quiet = false;
    bool tags = true;        // false: the outputs carry none of their sources' tags
    bool readingBack = true; // --no-verify turns it off
    juce::StringArray paths;

    /** Reads the arguments after the program's name; paths are resolved against
        the working folder.
    */
    static ParsedCommandLine parse (const juce::StringArray& arguments);

    /** The text of --help. */
    static juce::String getUsage();
};

/** The command line, or the reason it is not one, for the usage error. */
struct ParsedCommandLine
{
    std::optional<CommandLine> commandLine;
    juce::String error;
};
