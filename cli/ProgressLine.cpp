/*
 * Draws a conversion's progress on the stream it is given. On a terminal, update redraws one line
 * in place with a carriage return and an erase-to-end code. print clears any drawn line before
 * writing a whole line, so messages never land in the middle of the progress line. lineShown and
 * lastDrawn tie the two together: clearing resets lastDrawn, so the next update draws at once
 * instead of waiting out the 100 ms limit.
 */
#include "cli/ProgressLine.h"

namespace
{
    juce::String formatDuration (double seconds)
    {
        // Rounds up, so 0.2 s left shows as 0:01 rather than 0:00 while work remains, and negative
        // values show as 0:00; e.g. 3725.3 s becomes 3726, shown as 1:02:06.
        const auto whole = (juce::int64) std::ceil (juce::jmax (0.0, seconds));
        const auto hours = whole / 3600, minutes = (whole / 60) % 60, rest = whole % 60;
        const auto twoDigits = [] (juce::int64 value) { return juce::String (value).paddedLeft ('0', 2); };

        return hours > 0 ? juce::String (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (rest)
                         : juce::String (minutes) + ":" + twoDigits (rest);
    }
}

ProgressLine::ProgressLine (std::FILE* output, bool terminal, bool quietOutput, int files, double audioSeconds)
    : stream (output), isTerminal (terminal), quiet (quietOutput), totalFiles (files), totalAudioSeconds (audioSeconds)
{
}

juce::String ProgressLine::format (int filesDone, int total, double fraction, double speed, double secondsLeft)
{
    // The fraction is clamped and floored, so 0.999 shows 99% and 100% appears only once the
    // fraction reaches 1.
    auto text = juce::String (filesDone) + "/" + juce::String (total) + " files  "
              + juce::String ((int) std::floor (juce::jlimit (0.0, 1.0, fraction) * 100.0)) + "%";

    // Speed and time left mean something only once some audio has been converted.
    if (speed > 0.0 && std::isfinite (speed))
        text << "  " << juce::String (speed, 1) << "x real time  " << formatDuration (secondsLeft) << " left";

    return text;
}

void ProgressLine::update (int filesDone, double audioSecondsDone)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (! isTerminal || quiet || now - lastDrawn < 100.0)
        return;

    lastDrawn = now;
    const auto elapsed = (now - startTime) / 1000.0;
    const auto speed = elapsed > 0.0 ? audioSecondsDone / elapsed : 0.0;
    // With no total audio length, the fraction falls back to files counted, and jmax guards a zero
    // file total; e.g. 3 of 12 files gives 25%.
    const auto fraction = totalAudioSeconds > 0.0 ? audioSecondsDone / totalAudioSeconds
                                                  : (double) filesDone / juce::jmax (1, totalFiles);
    // Time left is the audio remaining at the speed so far: 600 s in all, 150 s done after 10 s is
    // 15x, so 30 s left.
    const auto secondsLeft = speed > 0.0 ? (totalAudioSeconds - audioSecondsDone) / speed : 0.0;

    std::fprintf (stream, "\r%s\033[K", format (filesDone, totalFiles, fraction, speed, secondsLeft).toRawUTF8());
    std::fflush (stream);
    lineShown = true;
}

void ProgressLine::fileConverted (const juce::File& source, const juce::File& output)
{
    // On a terminal the redrawn line stands for each finished file, so per-file lines go only to
    // logs and pipes, and not at all with quiet.
    if (! isTerminal && ! quiet)
        print (source.getFullPathName() + " -> " + output.getFullPathName());
}

void ProgressLine::fileFailed (const juce::File& source, const juce::String& reason)
{
    print ("qenconvert: " + source.getFullPathName() + ": " + reason);
}

void ProgressLine::finish()
{
    clearLine();
}

void ProgressLine::print (const juce::String& line)
{
    clearLine();
    std::fprintf (stream, "%s\n", line.toRawUTF8());
    std::fflush (stream);
}

void ProgressLine::clearLine()
{
    if (! lineShown)
        return;

    std::fprintf (stream, "\r\033[K");
    lineShown = false;
    // Resetting lastDrawn lets the next update redraw straight after a printed line, instead of
    // leaving the terminal without a progress line for up to 100 ms.
    lastDrawn = 0;
}
