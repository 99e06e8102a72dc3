/*
 * Checks the strings the file list shows: a length from a sample count and rate, a sample rate in
 * kilohertz, a byte size in binary units in a full and a short form, and a type name. Each test
 * walks a table of inputs and expected texts and reports the input of any mismatch.
 */
#include "support/TestSupport.h"
#include "support/TestRegistry.h"

#include "files/SizeText.h"
#include "formats/FormatRegistry.h"

TEST (FileTexts, LengthInSecondsAndMinutes)
{
    struct Case
    {
        juce::int64 samples;
        double rate;
        const char* text;
    };

    // Rounded to tenths first, then split: what rounds up to a whole minute
    // carries into the minutes, and only a length above 60.0 s has minutes.
    const Case cases[] = {
        { 500, 1000.0, "0.5s" },
        { 5994, 100.0, "59.9s" },
        { 5996, 100.0, "60.0s" },
        { 2880000, 48000.0, "60.0s" },
        { 6004, 100.0, "60.0s" },
        { 6006, 100.0, "1m0.1s" },
        { 2712150, 44100.0, "1m1.5s" },
        { 125, 1.0, "2m5.0s" },
        { 11997, 100.0, "2m0.0s" },
        { 359996, 100.0, "60m0.0s" },
        { 3600, 1.0, "60m0.0s" },
        { 450320, 100.0, "75m3.2s" },
        { 0, 44100.0, "0.0s" },
        // Far more minutes than an int holds.
        { 200000000000, 1.0, "3333333333m20.0s" },
    };

    // Traced: 5996 at 100 Hz is 59.96 s, which rounds to 60.0 and so stays in seconds; 6006 is
    // 60.06 s, which rounds to 60.1, giving 1m0.1s; 11997 is 119.97 s, which rounds to 120.0,
    // giving 2m0.0s. The last case is 3333333333 minutes and 20 s, and that minute count is above
    // the 2147483647 an int holds.
    for (const auto& c : cases)
        EXPECT_EQ (FilesModel::getLengthString (c.samples, c.rate), c.text) << c.samples << " at " << c.rate;
}

// One decimal is kept and a trailing .0 is dropped: 22050 Hz is 22.05 kHz, shown as 22.1kHz, while
// 11025 is 11.025, which rounds to 11.0 and shows as 11kHz.
TEST (FileTexts, SampleRateInKilohertz)
{
    const std::pair<double, const char*> cases[] = {
        { 8000.0, "8kHz" },
        { 11025.0, "11kHz" },
        { 22050.0, "22.1kHz" },
        { 44100.0, "44.1kHz" },
        { 48000.0, "48kHz" },
        { 88200.0, "88.2kHz" },
        { 96000.0, "96kHz" },
        { 192000.0, "192kHz" },
    };

    for (const auto& [rate, text] : cases)
        EXPECT_EQ (FilesModel::getSampleRateString (rate), text) << rate;
}

TEST (FileTexts, SizeInBinaryUnitsInFullAndInShort)
{
    // Units step by 1024. 102349 bytes is 99.95 KB, which rounds to 100.0, so its short form is
    // 100 KB. 1048575 rounds to 1024.0 KB and stays in KB. Sizes of zero or less, and any size
    // from a tebibyte up, show as a dash.
    const juce::int64 kibi = 1024, mebi = kibi * kibi, gibi = mebi * kibi, tebi = gibi * kibi;

    struct Case
    {
        juce::int64 bytes;
        const char* full;
        const char* inShort;
    };

    // The short form keeps three figures: whole numbers from 100 on, rounded.
    const Case cases[] = {
        { -5, "-", "-" },
        { 0, "-", "-" },
        { 1, "1.0 B", "1.0 B" },
        { 99, "99.0 B", "99.0 B" },
        { 500, "500.0 B", "500 B" },
        { 1023, "1023.0 B", "1023 B" },
        { 1024, "1.0 KB", "1.0 KB" },
        { 1536, "1.5 KB", "1.5 KB" },
        { 102348, "99.9 KB", "99.9 KB" },
        { 102349, "100.0 KB", "100 KB" },
        { 1048575, "1024.0 KB", "1024 KB" },
        { mebi, "1.0 MB", "1.0 MB" },
        { 157600000, "150.3 MB", "150 MB" },
        { 158000000, "150.7 MB", "151 MB" },
        { gibi, "1.0 GB", "1.0 GB" },
        { tebi - 1, "1024.0 GB", "1024 GB" },
        { tebi, "-", "-" },
        { tebi * 5, "-", "-" },
        { std::numeric_limits<juce::int64>::max(), "-", "-" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (getFilesizeString (c.bytes), c.full) << c.bytes;
        EXPECT_EQ (getShortFilesizeString (c.bytes), c.inShort) << c.bytes;
    }
}

TEST (FileTexts, TypeNames)
{
    // The registry's number of types, used as an index, lies past its last type and so gets the
    // dash, as the unknown type does.
    const std::pair<int, const char*> cases[] = {
        { InputType::wav, "WAV" },
        { InputType::aiff, "AIFF" },
        { InputType::flac, "FLAC" },
        { InputType::mp3, "MP3" },
        { InputType::ogg, "OGG" },
        { InputType::unknown, "-" },
        { qentest::TestRegistry (qentest::Helper::none).getNumTypes(), "-" },
    };
    const qentest::TestRegistry registry { qentest::Helper::none };

    for (const auto& [type, text] : cases)
        EXPECT_EQ (registry.getTypeName (type), text) << type;
}
