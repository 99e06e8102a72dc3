#pragma once

#include "support/Commands.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace qentest
{

    /** Makes an audio file with sox; extraArguments go between the output options
    and the file name (e.g. "-e floating-point"). MP3 and Ogg Vorbis sources are
    encoded from a sox WAV by lame and oggenc. A depth of PCM that is not whole
    bytes (12, 20) is declared in samples of the whole bytes that hold it.
*/
    juce::File makeSource (const juce::File& file, juce::int64 frames, int rate, int channels, int bits,
                           const juce::String& extraArguments = {});

    /** Makes seconds of white noise at 44.1 kHz in two channels of 16 bits, in the
    format of the file's extension (by sox, lame or oggenc): noise no encoder
    compresses much, so the file is as big as its format makes it.
*/
    juce::File makeNoise (const juce::File& file, int seconds);

    /** What an independent decoder (soxi, or ffprobe for what sox cannot read) reports of a file. */
    struct AudioInfo
    {
        juce::String type;
        int channels = 0;
        double rate = 0;
        int bits = 0;
        juce::int64 frames = -1;
    };

    AudioInfo probe (const juce::File& file);

    /** probe() for many files at once, in their order. */
    std::vector<AudioInfo> probe (const juce::Array<juce::File>& files);

    /** The first two channels of a file of numChannels decoded by sox (or ffmpeg,
    for what sox cannot read) to 32-bit integers, interleaved; a mono file gives
    its channel twice.
*/
    std::vector<int> decodeStereo (const juce::File& file, int numChannels = 2);

    /** Every channel of a file decoded by ffmpeg to 32-bit integers, interleaved:
    sox reads FLAC of 8, 16 and 24 bits only.
*/
    std::vector<int> decodeWithFfmpeg (const juce::File& file);

} // namespace qentest
