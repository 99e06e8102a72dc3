/*
 * Turns the arguments into a CommandLine by walking them left to right: plain arguments and
 * everything after "--" become absolute paths, options that take a value use the text after "=" or
 * the next argument, flags set their fields, and action options choose what the program does. The
 * first bad argument stops parsing and returns a ParsedCommandLine with no command line and a
 * message; on success the message is empty. A later option of the same kind overwrites an earlier
 * one, so "-j 2 -j 4" gives 4 jobs. getUsage holds the matching help text.
 */
#include "cli/CommandLine.h"
#include "output/OutputTable.h"

namespace
{
    /** The choice a --to value names: a short name ("flac-medium") or the
        desktop's text ("FLAC (med compression)"), in any case of letters.
    */
    std::optional<int> findChoice (const juce::String& value)
    {
        // Rows are tried in index order and the first match wins, so a value matching two rows
        // would pick the lower index; no match gives an empty optional.
        for (int choice = 0; choice < OutputTable::numRows; ++choice)
        {
            const auto* row = OutputTable::find (choice);

            if (value.equalsIgnoreCase (row->name) || value.equalsIgnoreCase (row->text))
                return choice;
        }

        return {};
    }

    /** The options that take a value, by their long and short spellings. */
    bool takesValue (const juce::String& option)
    {
        // This list decides whether parse takes the next argument as the value, so an option added
        // to applyOption must be added here too.
        return juce::StringArray { "--to", "-t", "--out", "-o", "--jobs", "-j" }.contains (option);
    }

    // Returns an empty string on success and the usage message otherwise; it is only called for
    // options takesValue accepts.
    juce::String applyOption (CommandLine& commandLine, const juce::String& option, const juce::String& value)
    {
        if (option == "--to" || option == "-t")
        {
            const auto choice = findChoice (value);

            if (! choice)
                return "unknown output \"" + value + "\" (qenconvert --choices lists them)";

            commandLine.choice = *choice;
        }
        else if (option == "--out" || option == "-o")
        {
            if (value.isEmpty())
                return "--out needs a folder";

            // A relative folder is resolved against the working folder, as the paths are, so "-o
            // out" means ./out.
            commandLine.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (option == "--jobs" || option == "-j")
        {
            // The digit check rejects "-3" and "2.5", the length cap of 4 keeps the number at most
            // 9999 before getIntValue reads it, "< 1" rejects "0" and "0000", and isEmpty catches
            // "--jobs=".
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.getIntValue() < 1 || value.length() > 4)
                return "--jobs takes a whole number from 1 to 9999";

            commandLine.jobs = value.getIntValue();
        }

        return {};
    }

    // Returns an empty optional for anything that is not an action, so parse falls through to its
    // unknown-option error.
    std::optional<CommandLine::Action> findAction (const juce::String& option)
    {
        if (option == "--info" || option == "-i") return CommandLine::Action::info;
        if (option == "--choices") return CommandLine::Action::choices;
        if (option == "--help" || option == "-h") return CommandLine::Action::help;
        if (option == "--version" || option == "-V") return CommandLine::Action::version;
        return {};
    }
}

ParsedCommandLine CommandLine::parse (const juce::StringArray& arguments)
{
    CommandLine commandLine;
    // Once set by "--", every later argument is a path, even "-x" or a second "--".
    auto optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // A lone "-" starts with a dash, so it is taken as an option and rejected as unknown
        // rather than used as a path.
        if (optionsEnded || ! argument.startsWith ("-"))
        {
            commandLine.paths.add (juce::File::getCurrentWorkingDirectory().getChildFile (argument).getFullPathName());
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // For "--to=flac" the option is "--to"; without "=" it is the whole argument.
        auto option = argument.upToFirstOccurrenceOf ("=", false, false);
        // Only long options carry an inline value, so "-t=flac" is not read as "-t" with the value
        // "flac".
        const auto hasInlineValue = argument.startsWith ("--") && argument.contains ("=");

        if (takesValue (option))
        {
            // For example "--to" as the last argument, with nothing after it to use as its value.
            if (! hasInlineValue && i + 1 >= arguments.size())
                return { {}, option + " needs a value" };

            // The ++i consumes the value so the loop does not read it again as a path or option; a
            // value that starts with a dash is still taken as given.
            const auto value = hasInlineValue ? argument.fromFirstOccurrenceOf ("=", false, false) : arguments[++i];
            const auto error = applyOption (commandLine, option, value);

            if (error.isNotEmpty())
                return { {}, error };
        }
        else if (option == "--quiet" || option == "-q")
        {
            commandLine.quiet = true;
        }
        else if (option == "--no-tags" && ! hasInlineValue)
        {
            commandLine.tags = false;
        }
        else if (option == "--no-verify" && ! hasInlineValue)
        {
            commandLine.readingBack = false;
        }
        else if (const auto action = findAction (option); action && ! hasInlineValue)
        {
            commandLine.action = *action;
        }
        else
        {
            // The whole argument is quoted, "=value" included, so the user sees exactly what was
            // refused.
            return { {}, "unknown option " + argument };
        }
    }

    // help, version and choices need no paths; convert and info have nothing to work on without
    // them.
    if (commandLine.paths.isEmpty() && (commandLine.action == Action::convert || commandLine.action == Action::info))
        return { {}, "no files or folders given" };

    return { commandLine, {} };
}

juce::String CommandLine::getUsage()
{
    return "Usage: qenconvert [OPTION]... PATH...\n"
           "Converts audio files, and the audio files inside folders, to one output.\n"
           "\n"
           "  -t, --to CHOICE     the output (default wav16); --choices lists them\n"
           "  -o, --out FOLDER    write the outputs below FOLDER, a dropped folder's\n"
           "                      tree mirrored; without it, each beside its source\n"
           "  -j, --jobs N        convert N files at once (default: one per core)\n"
           "      --no-tags       write the outputs without the sources' tags (title,\n"
           "                      artist, album, cover, ...), which they carry otherwise\n"
           "  -q, --quiet         print only failures\n"
           "      --no-verify     do not read each output back before naming it\n"
           "  -i, --info          print what each file holds instead of converting\n"
           "      --choices       list the outputs\n"
           "  -h, --help          print this help\n"
           "  -V, --version       print the version\n"
           "\n"
           "Inputs: WAV (.wav, .bwf), AIFF (.aiff, .aif), FLAC, MP3 and Ogg Vorbis; with\n"
           "the decoding helper (package qenconverter-decoder), also M4A and M4B, AAC,\n"
           "Opus, WebM, WMA, WavPack, Matroska, CAF, AC-3, AMR and the sound of MP4, MOV,\n"
           "MKV and 3GP videos; extensions in any case of letters. No existing file is\n"
           "ever replaced: an output whose name is taken gets the next free one,\n"
           "\"name (1).ext\".\n"
           "\n"
           "Each output is read back from the disk before it takes its final name: WAV,\n"
           "AIFF and FLAC must give back every sample written and declare its length (a\n"
           "FLAC its frames' CRCs and MD5 signature too); MP3 and Ogg Vorbis must decode\n"
           "without an error to the source's length, an Ogg file's pages in sequence and\n"
           "with their CRCs. An output that does not read back fails and is removed.\n"
           "\n"
           "Exit status: 0 when every file converted, 1 when some failed, 2 for a usage\n"
           "error, 130 or 143 when stopped by SIGINT or SIGTERM.\n";
}
