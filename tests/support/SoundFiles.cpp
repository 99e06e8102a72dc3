/*
 * Makes test sound files with sox, lame and oggenc, and reads their properties and samples back
 * with soxi, ffprobe, sox and ffmpeg. Generators write PCM first, lower odd bit depths in place,
 * and reach MP3 or Ogg Vorbis through a temporary WAV that encode deletes. probe runs soxi once
 * per property over all files and falls back to ffprobe for a file that soxi cannot answer for.
 * The decoders write raw 32-bit integers into a temporary folder and read them back as a vector.
 */
#include "support/SoundFiles.h"

#include "formats/FormatRegistry.h"

namespace qentest
{

    namespace
    {
        /** Makes a WAV or AIFF file of whole-byte PCM declare fewer bits, with the bits below
        them cleared, as a recorder of that depth writes it.
    */
        void narrow (const juce::File& file, int bits)
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            auto* bytes = static_cast<juce::uint8*> (data.getData());
            const auto isAiff = file.hasFileExtension ("aiff;aif");
            // Gives the offset of the first occurrence of a four-byte chunk id anywhere in the
            // file.
            const auto find = [&] (const char* id) { return std::search (bytes, bytes + data.getSize(), id, id + 4) - bytes; };
            const auto format = find (isAiff ? "COMM" : "fmt ") + 8 + (isAiff ? 6 : 14);
            const auto sound = find (isAiff ? "SSND" : "data");
            // The chunk length follows its id: big-endian in AIFF, little-endian in WAV.
            const auto length = isAiff ? juce::ByteOrder::bigEndianInt (bytes + sound + 4) : juce::ByteOrder::littleEndianInt (bytes + sound + 4);
            // Bytes per sample, with bits rounded up: 12 bits give 2 and 20 give 3.
            const auto width = (bits + 7) / 8;

            // The low byte of the declared size is the second byte of AIFF's big-endian field and
            // the first of WAV's little-endian one.
            bytes[format + (isAiff ? 1 : 0)] = (juce::uint8) bits;

            // The least significant byte is the first byte of each WAV sample and the last of each
            // AIFF sample. The loop steps one sample at a time to the chunk's end. Example: 12
            // bits give width 2 and the mask 0xff << 4, which truncates to 0xf0 and clears the low
            // four bits.
            for (auto low = sound + (isAiff ? 16 + width - 1 : 8); low < sound + 8 + (juce::int64) length; low += width)
                bytes[low] &= (juce::uint8) (0xff << (8 * width - bits));

            file.replaceWithData (data.getData(), data.getSize());
        }
    }

    namespace
    {
        /** Encodes the WAV pcm into the MP3 or Ogg Vorbis file with lame or oggenc, and removes pcm. */
        void encode (const juce::File& pcm, const juce::File& file)
        {
            const auto isMp3 = file.hasFileExtension ("mp3");
            // lame takes its input then its output, while oggenc names the output with -o before
            // the input; hence the two argument orders.
            const auto encoder = isMp3 ? "lame --quiet " : "oggenc -Q -o ";
            const auto arguments = isMp3 ? quoted (pcm.getFullPathName()) + " " + quoted (file.getFullPathName())
                                         : quoted (file.getFullPathName()) + " " + quoted (pcm.getFullPathName());
            // A failed encoder is recorded as a test failure without stopping the test, and the
            // WAV is deleted either way.
            EXPECT_EQ (runCommand (encoder + arguments).exitCode, 0) << file.getFileName();
            pcm.deleteFile();
        }
    }

    juce::File makeSource (const juce::File& file, juce::int64 frames, int rate, int channels, int bits,
                           const juce::String& extraArguments)
    {
        // A different tone on every channel, near full scale, so that channel order
        // and samples above half scale are both exercised.
        juce::String synth = frames > 0 ? " synth " + juce::String (frames) + "s" : " trim 0 0";

        // Channels get tones 220, 330, 440 Hz and so on. With no frames, trim 0 0 writes an empty
        // file and no tones are added.
        for (int channel = 0; channel < channels && frames > 0; ++channel)
            synth << " sine " << 220 + 110 * channel;

        const auto extension = file.getFileExtension().toLowerCase();
        const auto encoded = extension == ".mp3" || extension == ".ogg";
        // Lossy formats are made from a sibling WAV of the same name.
        const auto pcm = encoded ? file.withFileExtension (".source.wav") : file;

        const auto format = "-r " + juce::String (rate) + " -c " + juce::String (channels);
        // Rate and channels are given both before -n and before the output. The depth is rounded
        // up to whole bytes (12 to 16) and lowered afterwards by narrow. The gain of -0.2 dB keeps
        // the tones just under full scale.
        const auto made = runCommand ("sox " + format + " -n " + format
                                      + " -b " + juce::String ((bits + 7) / 8 * 8) + " " + extraArguments + " " + quoted (pcm.getFullPathName())
                                      + synth + " gain -0.2");
        EXPECT_EQ (made.exitCode, 0) << file.getFileName();

        if (bits % 8 != 0)
            narrow (pcm, bits);

        if (encoded)
            encode (pcm, file);

        return file;
    }

    juce::File makeNoise (const juce::File& file, int seconds)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        const auto encoded = extension == ".mp3" || extension == ".ogg";
        const auto pcm = encoded ? file.withFileExtension (".source.wav") : file;

        // Always 44100 Hz stereo 16-bit white noise at half volume; only the length varies.
        EXPECT_EQ (runCommand ("sox -n -r 44100 -c 2 -b 16 " + quoted (pcm.getFullPathName()) + " synth "
                               + juce::String (seconds) + " whitenoise vol 0.5")
                       .exitCode,
                   0)
            << file.getFileName();

        if (encoded)
            encode (pcm, file);

        return file;
    }

    AudioInfo probe (const juce::File& file)
    {
        // In every branch, the list version returns one element for a list of one file.
        return probe (juce::Array<juce::File> { file }).front();
    }

    namespace
    {
        /** What ffprobe reports of a file that sox cannot read: sox 14.4 reads FLAC of 8, 16 and 24 bits
        only, and no WAV of 12 or 20 bits.
    */
        AudioInfo probeWithFfprobe (const juce::File& file)
        {
            // ffprobe prints one key=value line per field, for the first audio stream only.
            const auto fields = juce::StringArray::fromLines (runCommand ("ffprobe -v error -select_streams a:0 -show_entries "
                                                                          "stream=codec_name,channels,sample_rate,bits_per_sample,bits_per_raw_sample,duration_ts "
                                                                          "-of default=nw=1 "
                                                                          + quoted (file.getFullPathName()))
                                                                  .output.trim());
            juce::StringPairArray values;

            for (const auto& field : fields)
                values.set (field.upToFirstOccurrenceOf ("=", false, false), field.fromFirstOccurrenceOf ("=", false, false));

            // A missing codec name means ffprobe found no audio stream or failed. An empty
            // AudioInfo results.
            if (values["codec_name"].isEmpty())
                return {};

            const auto rawBits = values["bits_per_raw_sample"].getIntValue();
            // The raw bit depth is preferred when it is positive; otherwise bits_per_sample is
            // used.
            return { values["codec_name"], values["channels"].getIntValue(), values["sample_rate"].getDoubleValue(),
                     rawBits > 0 ? rawBits : values["bits_per_sample"].getIntValue(), values["duration_ts"].getLargeIntValue() };
        }
    }

    std::vector<AudioInfo> probe (const juce::Array<juce::File>& files)
    {
        juce::String paths;

        for (const auto& file : files)
            paths << " " << quoted (file.getFullPathName());

        // One soxi per property, each listing every file: soxi's start-up dominates.
        juce::StringArray properties[5];
        // Type, channels, rate, bits and samples, in the order AudioInfo is filled below.
        const char* options[] = { "-t", "-c", "-r", "-b", "-s" };

        for (int i = 0; i < 5; ++i)
            properties[i] = juce::StringArray::fromLines (runCommand (juce::String ("soxi ") + options[i] + paths).output.trim());

        // The result is complete only when every run gave one line per file. A missing line would
        // shift every later file's values onto the wrong file.
        const auto complete = std::all_of (std::begin (properties), std::end (properties),
                                           [&] (auto& lines) { return lines.size() == files.size(); });

        if (! complete && files.size() == 1)
            return { probeWithFfprobe (files.getFirst()) };

        // soxi leaves out the files it cannot read: then ask about each on its own.
        if (! complete && files.size() > 1)
        {
            std::vector<AudioInfo> infos;

            for (const auto& file : files)
                infos.push_back (probe (file));

            return infos;
        }

        std::vector<AudioInfo> infos ((size_t) files.size());

        for (int i = 0; i < files.size() && complete; ++i)
        {
            infos[(size_t) i] = { properties[0][i], properties[1][i].getIntValue(), properties[2][i].getDoubleValue(),
                                  properties[3][i].getIntValue(), properties[4][i].getLargeIntValue() };

            // sox 14.4 counts the frames of a WAV of 12 or 20 bits as if its samples had no padding.
            if (infos[(size_t) i].bits % 8 != 0)
                infos[(size_t) i] = probeWithFfprobe (files[i]);
        }

        return infos;
    }

    namespace
    {
        // Runs a decoder that writes raw 32-bit integers to the path it is given.
        std::vector<int> decodeToIntegers (const std::function<juce::String (const juce::String& rawPath)>& commandLine)
        {
            const TemporaryFolder folder;
            const auto raw = folder.getChildFile ("decoded.raw");

            // The raw path is handed over already quoted. A non-zero exit gives no samples.
            if (runCommand (commandLine (quoted (raw.getFullPathName()))).exitCode != 0)
                return {};

            juce::MemoryBlock data;
            raw.loadFileAsData (data);

            // Only whole ints are kept; trailing bytes short of an int are dropped. The samples
            // stay interleaved as the decoder wrote them.
            std::vector<int> samples (data.getSize() / sizeof (int));
            memcpy (samples.data(), data.getData(), samples.size() * sizeof (int));
            return samples;
        }
    }

    std::vector<int> decodeStereo (const juce::File& file, int numChannels)
    {
        // Mono is copied into both channels and stereo is kept, so the result always has two
        // interleaved channels per frame.
        const juce::String remix = numChannels == 1 ? "1 1" : "1 2";
        const juce::String pan = numChannels == 1 ? "pan=stereo|c0=c0|c1=c0" : "pan=stereo|c0=c0|c1=c1";

        auto samples = decodeToIntegers ([&] (const juce::String& raw) {
            // -D turns off sox's dithering, so the integers are the decoded samples unchanged.
            return "sox -D " + quoted (file.getFullPathName()) + " -t s32 " + raw + " remix " + remix;
        });

        // sox may fail with an exit status of 0, leaving nothing; ffmpeg reads what it cannot.
        if (samples.empty())
            samples = decodeToIntegers ([&] (const juce::String& raw) {
                // The pan filter gives the same two-channel layout as sox's remix above.
                return "ffmpeg -v error -y -i " + quoted (file.getFullPathName()) + " -af '" + pan + "' -f s32le -c:a pcm_s32le " + raw;
            });

        return samples;
    }

    std::vector<int> decodeWithFfmpeg (const juce::File& file)
    {
        return decodeToIntegers ([&] (const juce::String& raw) {
            // Unlike decodeStereo, the file's own channel count is kept.
            return "ffmpeg -v error -i " + quoted (file.getFullPathName()) + " -f s32le -c:a pcm_s32le " + raw;
        });
    }

} // namespace qentest
