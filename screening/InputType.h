#pragma once

/** The type code of an input file: which format reads it. Entries and the
    registry keep it as a plain int; these are its values.
*/
struct InputType
{
    enum : int
    {
        unknown = -1,
        wav = 0,
        aiff,
        flac,
        mp3,
        ogg,
        decoded,    // read through the decoding helper (DecoderFormat)
        count
    };

    static constexpr bool isPcmContainer (int type) noexcept { return type == wav || type == aiff; }
};
