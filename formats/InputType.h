#pragma once

/** The type code of an input file: the row of InputTypeTable that reads it.
    Entries and the registry keep it as a plain int; these name the rows of the
    formats built into the table's start.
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
        decoded // read through the decoding helper, whatever the container
    };
};
