// qenconvert: the application's engine on the command line.

#include "cli/CommandLine.h"
#include "cli/InfoTable.h"
#include "cli/ParallelConversion.h"
#include "cli/StopSignals.h"
#include "output/OutputTable.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{
    constexpr int exitFailures = 1, exitUsage = 2;

    void printError (const juce::String& text)
    {
        std::fprintf (stderr, "qenconvert: %s\n", text.toRawUTF8());
    }

    /** Reports the paths that bring no files in, each with a word on why, and
        leaves the others in paths; the unusable ones count as failures.
    */
    /** The decoding helper's version and the confinement it runs under here,
        as it reports them, on one line.
    */
    juce::String describeDecoder (const juce::File& decoder)
    {
        juce::ChildProcess helper;

        if (! decoder.existsAsFile())
            return "decoding helper: not installed";

        if (! helper.start (juce::StringArray { decoder.getFullPathName(), "--version" }, juce::ChildProcess::wantStdOut))
            return "decoding helper: cannot be started";

        const auto report = juce::StringArray::fromLines (helper.readAllProcessOutput().trim());
        return "decoding helper: " + report.joinIntoString ("; ");
    }

    int removeUnusablePaths (const FormatRegistry& registry, juce::StringArray& paths)
    {
        const auto given = paths.size();

        paths.strings.removeIf ([&registry] (const juce::String& path) {
            const juce::File file (path);

            if (! file.exists())
                printError (path + ": no such file or folder");
            else if (! registry.acceptsPath (file))
                printError (path + ": not a file type this program reads (" + registry.getExtensions().joinIntoString (" ") + ")");
            else
                return false;

            return true;
        });

        return given - paths.size();
    }

    /** The files the paths bring in, walked and read as the window lists them. */
    std::vector<FileEntry> listFiles (const FormatRegistry& registry, const juce::StringArray& paths,
                                      const std::atomic<bool>& stopRequested)
    {
        FilesModel model { registry };
        model.addFiles (paths);

        // Polled: the list's broadcasts need a message loop this program has
        // not; a short interval, as a listing of a few files takes milliseconds.
        while (! model.isReadingFinished() && ! stopRequested)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return model.getEntries();
    }

    juce::String listChoices()
    {
        juce::String text;

        for (int choice = 0; choice < OutputTable::numRows; ++choice)
        {
            const auto* row = OutputTable::find (choice);
            text << juce::String (row->name).paddedRight (' ', 13) << row->text << "\n";
        }

        return text;
    }

    int convert (const FormatRegistry& registry, const CommandLine& commandLine, const std::vector<FileEntry>& entries,
                 const StopSignals& signals)
    {
        const auto jobs = commandLine.jobs > 0 ? commandLine.jobs : (int) juce::jmax (1u, std::thread::hardware_concurrency());
        auto seconds = 0.0;

        for (const auto& entry : entries)
            seconds += ParallelConversion::getListedSeconds (entry);

        ProgressLine progress (stderr, isatty (STDERR_FILENO) != 0, commandLine.quiet, (int) entries.size(), seconds);
        const auto tags = commandLine.tags ? Converter::Tags::carried : Converter::Tags::dropped;
        ParallelConversion conversion (registry, entries, { commandLine.choice, commandLine.outputFolder, jobs, tags, commandLine.readingBack },
                                       progress);
        const auto failed = conversion.run (signals.getStopRequest());

        if (signals.getStopRequest())
            return 128 + signals.getSignal();

        if (failed > 0)
            printError (juce::String (failed) + " of " + juce::String ((int) entries.size()) + " files failed");

        return failed > 0 ? exitFailures : 0;
    }
}

int main (int argc, char* argv[])
{
    // Before any thread starts, so that every thread inherits the blocked signals.
    const StopSignals signals;

    // A write past the file-size limit fails its output instead of ending the program.
    std::signal (SIGXFSZ, SIG_IGN);

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = CommandLine::parse (arguments);

    if (! parsed.commandLine)
    {
        printError (parsed.error);
        std::fprintf (stderr, "Try 'qenconvert --help' for more information.\n");
        return exitUsage;
    }

    const auto& commandLine = *parsed.commandLine;
    // A conversion has the helper decode each file once, its length coming at
    // the end; the listing of --info counts it first, as the window's list does.
    const auto lengths = commandLine.action == CommandLine::Action::convert ? DecoderFormat::Lengths::atTheEnd
                                                                            : DecoderFormat::Lengths::countedFirst;
    const FormatRegistry registry (FormatRegistry::findDecoder(), lengths);

    switch (commandLine.action)
    {
        case CommandLine::Action::help:
            std::printf ("%s", CommandLine::getUsage().toRawUTF8());
            return 0;

        case CommandLine::Action::version:
            std::printf ("qenconvert %s\n%s\n", QEN_VERSION, describeDecoder (FormatRegistry::findDecoder()).toRawUTF8());
            return 0;

        case CommandLine::Action::choices:
            std::printf ("%s", listChoices().toRawUTF8());
            return 0;

        case CommandLine::Action::info:
        case CommandLine::Action::convert:
            break;
    }

    auto paths = commandLine.paths;
    const auto unusable = removeUnusablePaths (registry, paths);
    const auto entries = listFiles (registry, paths, signals.getStopRequest());

    if (signals.getStopRequest())
        return 128 + signals.getSignal();

    if (commandLine.action == CommandLine::Action::info)
    {
        std::printf ("%s", InfoTable::format (registry, entries).toRawUTF8());
        const auto unreadable = std::any_of (entries.begin(), entries.end(), [] (auto& e) { return e.state != FileEntry::read; });
        return unusable > 0 || unreadable ? exitFailures : 0;
    }

    // As mkdir -p would: the mirrored subfolders are made by the engine, below it.
    if (const auto& out = commandLine.outputFolder; out != juce::File() && ! out.isDirectory())
    {
        if (const auto made = out.createDirectory(); made.failed())
        {
            printError ("cannot make " + out.getFullPathName() + ": " + made.getErrorMessage());
            return exitFailures;
        }
    }

    const auto result = convert (registry, commandLine, entries, signals);
    return result == 0 && unusable > 0 ? exitFailures : result;
}
