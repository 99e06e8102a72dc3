#include "support/SoundFiles.h"

namespace qentest
{

juce::File makeSource (const juce::File& file, juce::int64 frames, int rate, int channels, int bits,
                       const juce::String& extraArguments)
{
    // A different tone on every channel, near full scale, so that channel order
    // and samples above half scale are both exercised.
    juce::String synth = frames > 0 ? " synth " + juce::String (frames) + "s" : " trim 0 0";

    for (int channel = 0; channel < channels && frames > 0; ++channel)
        synth << " sine " << 220 + 110 * channel;

    const auto extension = file.getFileExtension();
    const auto encoded = extension == ".mp3" || extension == ".ogg";
    const auto pcm = encoded ? file.withFileExtension (".source.wav") : file;

    const auto format = "-r " + juce::String (rate) + " -c " + juce::String (channels);
    const auto made = runCommand ("sox " + format + " -n " + format
                                  + " -b " + juce::String (bits) + " " + extraArguments + " " + quoted (pcm.getFullPathName())
                                  + synth + " gain -0.2");
    EXPECT_EQ (made.exitCode, 0) << file.getFileName();

    if (encoded)
    {
        const auto encoder = extension == ".mp3" ? "lame --quiet " : "oggenc -Q -o ";
        const auto arguments = extension == ".mp3" ? quoted (pcm.getFullPathName()) + " " + quoted (file.getFullPathName())
                                                   : quoted (file.getFullPathName()) + " " + quoted (pcm.getFullPathName());
        EXPECT_EQ (runCommand (encoder + arguments).exitCode, 0) << file.getFileName();
        pcm.deleteFile();
    }

    return file;
}

AudioInfo probe (const juce::File& file)
{
    return probe (juce::Array<juce::File> { file }).front();
}

std::vector<AudioInfo> probe (const juce::Array<juce::File>& files)
{
    juce::String paths;

    for (const auto& file : files)
        paths << " " << quoted (file.getFullPathName());

    // One soxi per property, each listing every file: soxi's start-up dominates.
    juce::StringArray properties[5];
    const char* options[] = { "-t", "-c", "-r", "-b", "-s" };

    for (int i = 0; i < 5; ++i)
        properties[i] = juce::StringArray::fromLines (runCommand (juce::String ("soxi ") + options[i] + paths).output.trim());

    const auto complete = std::all_of (std::begin (properties), std::end (properties),
                                       [&] (auto& lines) { return lines.size() == files.size(); });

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
        infos[(size_t) i] = { properties[0][i], properties[1][i].getIntValue(), properties[2][i].getDoubleValue(),
                              properties[3][i].getIntValue(), properties[4][i].getLargeIntValue() };

    return infos;
}

namespace
{
    // Runs a decoder that writes raw 32-bit integers to the path it is given.
    std::vector<int> decodeToIntegers (const std::function<juce::String (const juce::String& rawPath)>& commandLine)
    {
        const TemporaryFolder folder;
        const auto raw = folder.getChildFile ("decoded.raw");

        if (runCommand (commandLine (quoted (raw.getFullPathName()))).exitCode != 0)
            return {};

        juce::MemoryBlock data;
        raw.loadFileAsData (data);

        std::vector<int> samples (data.getSize() / sizeof (int));
        memcpy (samples.data(), data.getData(), samples.size() * sizeof (int));
        return samples;
    }
}

std::vector<int> decodeStereo (const juce::File& file, int numChannels)
{
    const juce::String remix = numChannels == 1 ? "1 1" : "1 2";

    return decodeToIntegers ([&] (const juce::String& raw)
    {
        return "sox -D " + quoted (file.getFullPathName()) + " -t s32 " + raw + " remix " + remix;
    });
}

std::vector<int> decodeWithFfmpeg (const juce::File& file)
{
    return decodeToIntegers ([&] (const juce::String& raw)
    {
        return "ffmpeg -v error -i " + quoted (file.getFullPathName()) + " -f s32le -c:a pcm_s32le " + raw;
    });
}

} // namespace qentest
