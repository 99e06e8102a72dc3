#include "screening/InputScreen.h"
#include "screening/ContainerWalk.h"
#include "screening/InputType.h"
#include "screening/Float64Reader.h"
#include "screening/ScreenedReader.h"
#include "screening/SizePatchedStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

/*  What the screen rejects, and why: what JUCE 7.0.5's readers would do with it.

    | input                                                     | JUCE's reader would                              |
    |-----------------------------------------------------------|--------------------------------------------------|
    | anything but a regular file (FIFO, device, folder)        | block for ever in open (FIFO)                    |
    | WAV/AIFF: a chunk before the audio running past the file  | loop for ever (LIST/adtl), or allocate its size  |
    | WAV/AIFF: a metadata chunk larger than its limit below    | load it whole into memory and into a dictionary  |
    | WAV: a cue label shorter than its fixed fields, or one    | read the rest of the file into memory, or read   |
    |      running out of its list                              | past the list                                    |
    | AIFF: MARK or COMT entries running out of their chunk     | read and keep what follows, up to 65535 times    |
    | WAV/AIFF: no format or no sound data chunk                | read from an unset position                      |
    | WAV/AIFF: 0 or more than maxChannels channels, bits other | divide by zero (0 bits), return 0 frames for     |
    |      than 8/16/24/32 (float: 32, or 64 in WAV), a block   | ever (wide frames), decode nothing (12, 20 bits) |
    |      align not channels x bytes, compressed or unknown    | or misread the frames                            |
    |      formats                                              |                                                  |
    | FLAC: no STREAMINFO first, blocks running past the file,  | misreport the stream, or decode from a place     |
    |       a first frame that disagrees with STREAMINFO, or no | where no frame is                                |
    |       pair of consecutive frames near the end           |                                                  |
    | Ogg: a stream that is not Vorbis, interleaved streams, or | overflow its buffers when a later link has fewer |
    |      a chained link that changes channels or rate         | channels than the first                          |
    | Ogg: a last granule position claiming far less than the   | size its buffer to that length (0 when the claim |
    |      packets hold                                         | wraps at 32 bits) and decode nothing             |
    | MP3: no run of several consistent frame headers near the  | take garbage or another format for MP3, with a   |
    |      start (after any ID3v2 tags), free-format frames     | wrong rate and huge samples                      |
    | any: a reader with a rate outside minSampleRate to        | (what the above missed)                          |
    |      maxSampleRate, or an unsupported channel count       |                                                  |

    Streamed WAV and AIFF files whose sizes are unset (0) are shown to JUCE's
    reader with the sizes the file really holds (SizePatchedStream), and
    64-bit float WAVs, which JUCE refuses, are read by Float64Reader. The
    length a reader reports is then bounded by what the file holds: PCM by
    its data bytes, FLAC by the last frame found near the end, Ogg by the
    block sizes of its packets, and MP3 by its frames, counted.
    Where headers claim more (streamed WAVs with unset sizes, truncated files,
    lying totals), the reader yields no more than that bound. Frames that are
    not audio are not shown to the MP3 reader: leading ID3v2 tags, a Xing, Info
    or VBRI frame, and what follows the last whole frame.
*/

namespace
{
    using namespace ContainerWalk;

    bool isRegularFile (const juce::File& file)
    {
        struct stat info;
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    juce::String describeOpeningError (int error)
    {
        const auto text = juce::String (std::generic_category().message (error));
        return "Cannot read the file: " + text.substring (0, 1).toLowerCase() + text.substring (1);
    }

    Container screenContainer (juce::InputStream& in, int type)
    {
        switch (type)
        {
            case InputType::wav:  return Wav::screen (in);
            case InputType::aiff: return Aiff::screen (in);
            case InputType::flac: return Flac::screen (in);
            case InputType::mp3:  return Mp3::screen (in);
            case InputType::ogg:  return Ogg::screen (in);
            default:              return {};
        }
    }

    bool hasSoundProperties (const juce::AudioFormatReader& reader, int type)
    {
        const auto isPcm = InputType::isPcmContainer (type) && dynamic_cast<const Float64Reader*> (&reader) == nullptr;

        return reader.numChannels >= 1 && reader.numChannels <= InputScreen::maxChannels
            && reader.sampleRate >= InputScreen::minSampleRate && reader.sampleRate <= InputScreen::maxSampleRate
            && (! isPcm || isPcmBitDepth (reader.bitsPerSample));
    }
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (const FormatRegistry& registry, const juce::File& file, int type)
{
    if (! isRegularFile (file))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    return openReader (registry, std::move (stream), type);
}

juce::String InputScreen::describeRefusal (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::stat (path, &info) != 0)
        return errno == ENOENT ? "The file is missing" : describeOpeningError (errno);

    if (S_ISDIR (info.st_mode))
        return "A folder, not a file";

    if (! S_ISREG (info.st_mode))
        return "Not a regular file";

    const auto handle = ::open (path, O_RDONLY | O_CLOEXEC);

    if (handle < 0)
        return describeOpeningError (errno);

    ::close (handle);
    return "Not a readable audio file";
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (const FormatRegistry& registry, std::unique_ptr<juce::InputStream> stream, int type)
{
    constexpr int bufferBytes = 64 * 1024;
    auto* format = registry.getReadingFormat (type);

    if (format == nullptr || stream == nullptr)
        return {};

    const auto container = [&]
    {
        juce::BufferedInputStream buffered (*stream, bufferBytes);
        return screenContainer (buffered, type);
    }();

    if (! container.readable)
        return {};

    juce::InputStream* source = new juce::BufferedInputStream (new juce::SubregionStream (stream.release(), container.start,
                                                                                          container.end - container.start, true),
                                                               bufferBytes, true);

    if (! container.patches.empty())
        source = new SizePatchedStream (source, container.patches);

    std::unique_ptr<juce::AudioFormatReader> reader (container.isFloat64 ? new Float64Reader (source, container.rate, container.channels,
                                                                                               container.dataStart, container.frames)
                                                                         : format->createReaderFor (source, true));

    if (reader == nullptr || ! hasSoundProperties (*reader, type))
        return {};

    // A reader misled by a header that claims far less than the file holds (JUCE's
    // Ogg reader then sizes its buffer to nothing) cannot read it correctly.
    if (! container.isCounted && reader->lengthInSamples < container.frames - container.margin)
        return {};

    const auto frames = container.isCounted ? container.frames : juce::jmin (reader->lengthInSamples, container.frames);
    return std::make_unique<ScreenedReader> (std::move (reader), frames);
}
