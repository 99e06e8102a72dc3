#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

/** What qenconvert tells on standard error while it converts. On a terminal, one
    line redrawn in place: files done of the total, the overall percentage, the
    speed as a multiple of real time and the time left. Elsewhere (a log, a pipe),
    one line per finished file. Failures are always told, each on a line of its
    own; with quiet, nothing else is.
*/
class ProgressLine
{
public:
    ProgressLine (std::FILE* stream, bool isTerminal, bool quiet, int totalFiles, double totalAudioSeconds);

    /** Redraws the line on a terminal, at most ten times a second. */
    void update (int filesDone, double audioSecondsDone);

    void fileConverted (const juce::File& source, const juce::File& output);
    void fileFailed (const juce::File& source, const juce::String& reason);

    /** Clears the line, leaving the terminal as it was found. */
    void finish();

    /** The line's text, such as "12/200 files  37%  18.5x real time  0:42 left". */
    static juce::String format (int filesDone, int totalFiles, double fraction, double speed, double secondsLeft);

private:
    void print (const juce::String& line);
    void clearLine();

    std::FILE* const stream;
    const bool isTerminal, quiet;
    const int totalFiles;
    const double totalAudioSeconds;
    const double startTime = juce::Time::getMillisecondCounterHiRes();
    double lastDrawn = 0;
    bool lineShown = false;
};
