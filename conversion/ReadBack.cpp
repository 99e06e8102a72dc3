/*
 * Verifies a newly written output by reading it back through its descriptor. The constructor opens
 * a reader matching the output's writer, adds a page check for Ogg, and compares the declared
 * length with the written one. Each readNext() call then advances one step: the Ogg page check
 * runs to its end first, then one block is decoded into the two channel buffers and digested, and
 * finally the digests are compared. The first fault is kept in failure as a sentence, and once it
 * is set readNext() returns false.
 */
#include "conversion/ReadBack.h"
#include "conversion/DescriptorInputStream.h"
#include "output/OutputTable.h"
#include "readers/LibFlacReader.h"
#include "readers/Mpg123Reader.h"
#include "readers/ReportsReadFailure.h"

namespace
{
    using Writer = OutputTable::Writer;

    constexpr int readAheadBytes = 1 << 20;

    /** 1234567 as "1,234,567". */
    juce::String withThousands (juce::int64 number)
    {
        // For example, "1234567" has seven digits, so commas go before index 1 (six digits remain)
        // and index 4 (three remain), giving "1,234,567".
        auto digits = juce::String (number);
        juce::String text;

        for (int i = 0; i < digits.length(); ++i)
        {
            if (i > 0 && (digits.length() - i) % 3 == 0)
                text << ',';

            text << digits[i];
        }

        return text;
    }

    std::unique_ptr<juce::AudioFormatReader> makeReader (Writer writer, juce::InputStream* stream)
    {
        switch (writer)
        {
            case Writer::wav: return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (stream, true));
            case Writer::aiff: return std::unique_ptr<juce::AudioFormatReader> (juce::AiffAudioFormat().createReaderFor (stream, true));
            case Writer::ogg: return std::unique_ptr<juce::AudioFormatReader> (juce::OggVorbisAudioFormat().createReaderFor (stream, true));
            case Writer::flac:
            {
                auto flac = std::make_unique<LibFlacReader> (stream);
                return flac->isOk() ? std::move (flac) : nullptr;
            }
            case Writer::mp3:
            {
                auto mp3 = std::make_unique<Mpg123Reader> (stream);
                return mp3->isOk() ? std::move (mp3) : nullptr;
            }
        }

        return nullptr;
    }
}

ReadBack::ReadBack (int outputChoice, int descriptor, std::unique_ptr<SampleDigest> writtenDigest,
                    juce::int64 frames, double rate)
    : written (std::move (writtenDigest)), framesWritten (frames), sampleRate (rate)
{
    open (outputChoice, descriptor);
}

ReadBack::~ReadBack() = default;

bool ReadBack::comparesSamples (int outputChoice)
{
    const auto* row = OutputTable::find (outputChoice);
    // Only lossless writers are digested; decoded MP3 and Vorbis samples cannot match the written
    // ones.
    return row != nullptr && (row->writer == Writer::wav || row->writer == Writer::aiff || row->writer == Writer::flac);
}

void ReadBack::open (int outputChoice, int descriptor)
{
    const auto* row = OutputTable::find (outputChoice);

    if (row == nullptr)
        return fail ("its format is unknown");

    if (row->writer == Writer::ogg)
        pages = std::make_unique<OggPageCheck> (descriptor);

    // The stream is the reader's, or deleted with a format's refusal. Buffered:
    // JUCE's readers ask for a few kilobytes at a time, each a system call.
    reader = makeReader (row->writer, new juce::BufferedInputStream (new DescriptorInputStream (descriptor), readAheadBytes, true));

    if (reader == nullptr)
        return fail ("it cannot be opened as " + juce::String (row->extension).toUpperCase());

    // The length the file itself declares: the header's for WAV and AIFF, the
    // STREAMINFO's for FLAC, the LAME frame's or the last granule's otherwise.
    // An MP3 encoder may resample (96 kHz to 48, say): its length then is the
    // written one at its rate, give or take the frame its rounding leaves.
    const auto isResampled = reader->sampleRate != sampleRate;
    // For example, 96,000 frames written at 96 kHz and read at 48 kHz expect 48,000 frames. A
    // difference of one frame is tolerated only in this resampled case.
    framesExpected = isResampled ? (juce::int64) ((double) framesWritten * reader->sampleRate / sampleRate) : framesWritten;
    const auto difference = reader->lengthInSamples - framesExpected;

    if (std::abs (difference) > (isResampled ? 1 : 0))
        return fail ("it is " + describeLength (std::abs (difference)) + (difference < 0 ? " shorter" : " longer") + " than written");

    // From here on, the file's own declared length bounds the decoding and the share reported.
    framesExpected = reader->lengthInSamples;

    // The reader's bit depth sets the mask, so the read digest drops the same low bits as the
    // written one.
    if (written != nullptr)
        readDigest = std::make_unique<SampleDigest> ((int) reader->bitsPerSample);
}

bool ReadBack::readNext()
{
    if (failure.isNotEmpty())
        return false;

    // The whole Ogg page check runs before any decoding. Setting pages to null afterwards makes it
    // run only once.
    if (pages != nullptr)
    {
        if (pages->checkNext())
            return true;

        if (pages->getFailure().isNotEmpty())
        {
            fail (pages->getFailure());
            return false;
        }

        pages = nullptr;
    }

    if (framesRead < framesExpected)
        return readBlock();

    compareSamples();
    return false;
}

bool ReadBack::readBlock()
{
    // For example, with 100,000 frames expected and 65,536 already read, the last block is 34,464
    // frames.
    const auto numFrames = (int) juce::jmin ((juce::int64) blockFrames, framesExpected - framesRead);
    int* const channels[] = { left.get(), right.get() };

    // The final argument asks the reader to zero channels the file lacks, so a mono file still
    // fills both buffers.
    if (! reader->read (channels, 2, framesRead, numFrames, true))
    {
        // Readers that implement ReportsReadFailure can supply their own reason, which is used in
        // place of the generic one.
        const auto* reporter = dynamic_cast<const ReportsReadFailure*> (reader.get());
        const auto words = reporter != nullptr ? reporter->getReadFailure() : juce::String();

        fail (words.isNotEmpty() ? words : "it stops decoding " + describeLength (framesExpected - framesRead) + " before its end");
        return false;
    }

    if (readDigest != nullptr)
        readDigest->add (channels, 2, numFrames);

    framesRead += numFrames;
    return true;
}

void ReadBack::compareSamples()
{
    if (readDigest == nullptr || written == nullptr)
        return;

    const auto first = written->findFirstDifference (*readDigest);

    if (first < 0)
        return;

    // For example, a difference found at frame 8,192 with 10,000 frames expected reports frames
    // 8,192 to 9,999, clipped to the end of the file.
    const auto last = juce::jmin (first + SampleDigest::spanFrames, framesExpected) - 1;
    fail ("frames " + withThousands (first) + " to " + withThousands (last) + " differ (at "
          + juce::String ((double) first / sampleRate, 1) + " s)");
}

void ReadBack::fail (const juce::String& clause)
{
    // Only the first fault is kept; later calls leave it unchanged.
    if (failure.isEmpty())
        failure = "The written file did not read back: " + clause;
}

juce::String ReadBack::describeLength (juce::int64 frames) const
{
    // A difference under a tenth of a second is told in frames, not as "0.0 s".
    const auto rate = reader != nullptr ? reader->sampleRate : sampleRate;
    const auto seconds = rate > 0.0 ? (double) frames / rate : 0.0;
    // For example, 2,400 frames at 48 kHz is 0.05 s, so it reads "2,400 frames", while 9,600
    // frames reads "0.2 s".
    return seconds >= 0.1 ? juce::String (seconds, 1) + " s" : withThousands (frames) + (frames == 1 ? " frame" : " frames");
}
