#include "screening/InputScreen.h"
#include "readers/SoundLimits.h"
#include "containers/ContainerWalk.h"
#include "audioformats/DecoderFormat.h"
#include "screening/ReadCheckedStream.h"
#include "screening/ScreenedReader.h"
#include "screening/SizePatchedStream.h"
#include "screening/SplicedStream.h"
#include "posix/ErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
    | WAV/AIFF: 0 or more than maxChannels channels, PCM of     | divide by zero (0 bits), return 0 frames for     |
    |      fewer than 8 or more than 32 bits, a block align not | ever (wide frames), or misread the frames        |
    |      channels x the whole bytes of the depth, floats not  |                                                  |
    |      of 32 or 64 bits                                     |                                                  |
    | WAV/AIFF: codings no decoder here reads (GSM, MPEG, other | misread them as PCM, or refuse them              |
    |      ADPCMs, AIFF-C "ima4"), ADPCM in an extensible WAV   |                                                  |
    | G.711: other than a byte a sample (AIFF-C: a sample size  | (our decoder: misread the frames)                |
    |      other than 8 or 16)                                  |                                                  |
    | IMA/MS ADPCM: other than 4 bits, a block too small for    | (our decoders: read past a block, or decode a    |
    |      its channels' headers, frames per block fewer than   | length the blocks do not hold)                   |
    |      its header holds or more than the block holds; MS: a |                                                  |
    |      coefficient table of fewer than 7 or more than 256   |                                                  |
    |      pairs, or running out of the format chunk            |                                                  |
    | WAV/AIFF: sound data too short for one whole frame or     | convert it to an empty output                    |
    |      block                                                |                                                  |
    | FLAC: no STREAMINFO first, blocks running past the file,  | misreport the stream, or decode from a place     |
    |       a first frame that disagrees with STREAMINFO, or no | where no frame is                                |
    |       pair of consecutive frames near the end           |                                                  |
    | Ogg: a stream that is not Vorbis, interleaved streams, or | overflow its buffers when a later link has fewer |
    |      a chained link that changes channels or rate         | channels than the first                          |
    | Ogg: a last granule position claiming far less than the   | size its buffer to that length (0 when the claim |
    |      packets hold                                         | wraps at 32 bits) and decode nothing             |
    | Ogg: a link whose three header packets stop short         | keep, in libvorbisfile, the set-up it read of    |
    |                                                           | the chain, never freed (up to tens of KB a file) |
    | MP3: no run of several consistent frame headers near the  | take garbage or another format for MP3, with a   |
    |      start (after any ID3v2 tags)                         | wrong rate and huge samples (any MP3 decoder     |
    |                                                           | takes a chance frame header in other data)       |
    | any: a reader with a rate outside minSampleRate to        | (what the above missed)                          |
    |      maxSampleRate, or an unsupported channel count       |                                                  |
    | any: sound in the container of which the reader gives no  | convert it to an empty output                    |
    |      frame                                                |                                                  |

    Streamed WAV and AIFF files whose sizes are unset (0), and AIFF files whose
    frame count is unset, are shown to JUCE's reader with the sizes the file
    really holds (SizePatchedStream). PCM declaring fewer bits than its
    containers hold (12 in 16, 20 in 24) is shown to it with the containers'
    size and listed with the declared depth; a WAV's format chunk that comes
    after the sound data is shown to it in front (SplicedStream). The codings
    JUCE cannot read are decoded here (CodedReader): 64-bit floats in WAV and
    AIFF-C (Float64Reader), G.711 µ-law and A-law in WAV and AIFF-C
    (G711Reader), IMA ADPCM (ImaAdpcmReader) and Microsoft ADPCM
    (MsAdpcmReader) in WAV. The length a reader reports is then bounded by what
    the file holds: PCM by its data bytes (and an AIFF's frame count), ADPCM by
    its whole blocks and the whole groups of a block cut short (a fact chunk
    takes off the padding of the last block), FLAC by the last frame found near
    the end, Ogg by the block sizes of its packets, and MP3 by its frames,
    counted, less the encoder's delay and padding when an Info frame that
    agrees with that count records them.
    Where headers claim more (streamed WAVs with unset sizes, truncated files,
    lying totals), the reader yields no more than that bound. Frames that are
    not audio are not shown to the MP3 reader: leading ID3v2 tags, a VBRI
    frame, a Xing or Info frame whose count disagrees with the frames, and what
    follows the last whole frame.
*/

namespace
{
    using namespace ContainerWalk;

    constexpr int bufferBytes = 64 * 1024;

    /** The size of a regular file; -1 for anything else, or when it cannot be looked at. */
    juce::int64 getRegularFileSize (const juce::File& file)
    {
        struct stat info;
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) ? (juce::int64) info.st_size : -1;
    }

    /** A file stream that tells the size the file had when it was opened: JUCE's
        looks the file up again each time it is asked, and the walks ask often.
    */
    class FileStream : public juce::FileInputStream
    {
    public:
        FileStream (const juce::File& source, juce::int64 sizeWhenOpened)
            : juce::FileInputStream (source), size (sizeWhenOpened) {}

        juce::int64 getTotalLength() override { return size; }

    private:
        const juce::int64 size;
    };

    /** The file's bytes in memory, read at once: both the walk and the reader of
        a short file then read it there, rather than each fill a buffer from the
        disk. Up to two buffers' worth, that reads no more than the buffers would.
    */
    std::unique_ptr<juce::InputStream> readWhole (juce::FileInputStream& stream, juce::int64 size)
    {
        juce::MemoryBlock bytes ((size_t) size);
        bytes.setSize ((size_t) stream.read (bytes.getData(), (size_t) size));
        return std::make_unique<juce::MemoryInputStream> (std::move (bytes));
    }

    juce::String describeOpeningError (int error)
    {
        return "Cannot read the file: " + juce::String (Posix::describeError (error));
    }

    /** Whether the decoding helper reads the file. The stream is left where it was. */
    bool isForDecoder (const InputScreen::Reading& reading, juce::InputStream& in)
    {
        if (reading.decoder == nullptr || reading.forDecoder == nullptr)
            return false;

        const auto start = in.getPosition();
        const auto handedOver = reading.forDecoder (in);
        in.setPosition (start);
        return handedOver;
    }

    /** The helper's reader, bounded to the frames its header promises, as every reader is. */
    std::unique_ptr<juce::AudioFormatReader> screenDecoded (std::unique_ptr<juce::AudioFormatReader> reader)
    {
        if (reader == nullptr)
            return {};

        const auto frames = reader->lengthInSamples;
        return std::make_unique<ScreenedReader> (std::move (reader), frames);
    }

    bool hasSoundProperties (const juce::AudioFormatReader& reader, bool isPcmContainer, const Container& container)
    {
        const auto isPcm = isPcmContainer && container.coding.kind == SoundCoding::framework;

        return reader.numChannels >= 1 && reader.numChannels <= SoundLimits::maxChannels
            && reader.sampleRate >= SoundLimits::minSampleRate && reader.sampleRate <= SoundLimits::maxSampleRate
            && (! isPcm || isPcmBitDepth (reader.bitsPerSample));
    }
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (const Reading& reading, const juce::File& file,
                                                                  juce::String* refusal)
{
    juce::String decoderRefusal;
    auto reader = openFile (reading, file, decoderRefusal);

    if (reader == nullptr && refusal != nullptr)
        *refusal = decoderRefusal.isNotEmpty() ? decoderRefusal : describeRefusal (file);

    return reader;
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openFile (const Reading& reading, const juce::File& file,
                                                                juce::String& decoderRefusal)
{
    const auto size = getRegularFileSize (file);

    if (size < 0)
        return {};

    auto stream = std::make_unique<FileStream> (file, size);

    if (! stream->openedOk())
        return {};

    // The helper is handed the file itself, open, rather than its bytes.
    if (isForDecoder (reading, *stream))
        return screenDecoded (reading.decoder->openFile (file, decoderRefusal));

    if (size <= 2 * bufferBytes)
        return openReader (reading, readWhole (*stream, size));

    return openReader (reading, std::move (stream));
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

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (const Reading& reading, std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return {};

    if (isForDecoder (reading, *stream))
        return screenDecoded (std::unique_ptr<juce::AudioFormatReader> (reading.decoder->createReaderFor (stream.release(), true)));

    if (reading.format == nullptr || reading.walk == nullptr)
        return {};

    // A stream in memory is read in place; any other through a buffer.
    const auto isInMemory = dynamic_cast<juce::MemoryInputStream*> (stream.get()) != nullptr;

    auto container = [&] {
        if (isInMemory)
            return reading.walk (*stream);

        juce::BufferedInputStream buffered (*stream, bufferBytes);
        return reading.walk (buffered);
    }();

    if (! container.readable)
        return {};

    // A file on a disk can shrink or fail while it is read; one in memory cannot.
    ReadCheckedStream* checked = nullptr;
    juce::InputStream* source = stream.release();

    if (! isInMemory)
        source = checked = new ReadCheckedStream (source);

    source = new juce::SubregionStream (source, container.start, container.end - container.start, true);

    if (! isInMemory)
        source = new juce::BufferedInputStream (source, bufferBytes, true);

    if (! container.patches.empty())
        source = new SizePatchedStream (source, container.patches);

    if (! container.pieces.empty())
        source = new SplicedStream (source, container.pieces);

    auto reader = container.coding.kind == SoundCoding::framework
                    ? std::unique_ptr<juce::AudioFormatReader> (reading.format->createReaderFor (source, true))
                    : container.coding.createDecoder (source, container.frames);

    if (reader == nullptr || ! hasSoundProperties (*reader, reading.isPcmContainer, container))
        return {};

    // A reader misled by a header that claims far less than the file holds (JUCE's
    // Ogg reader then sizes its buffer to nothing) cannot read it correctly.
    if (! container.isCounted && reader->lengthInSamples < container.frames - container.margin)
        return {};

    const auto frames = container.isCounted ? container.frames : juce::jmin (reader->lengthInSamples, container.frames);

    // Sound the container holds, of which the reader would give nothing, is not
    // converted into an empty output.
    if (frames <= 0 && container.frames > 0)
        return {};

    auto screened = std::make_unique<ScreenedReader> (std::move (reader), frames, checked, std::move (container.tags));

    if (container.declaredBits > 0)
        screened->bitsPerSample = container.declaredBits;

    return screened;
}
