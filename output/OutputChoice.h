#pragma once

/** The thirteen outputs a batch can write; the value is also the selector's state. */
enum OutputChoice
{
    wav16,
    wav24,
    aiff16,
    aiff24,
    mp3Cbr128,
    mp3Cbr192,
    mp3Cbr320,
    ogg128,
    ogg192,
    ogg320,
    flacLow,
    flacMedium,
    flacHigh
};
