#pragma once

/** How a decode by the helper (qen-decoder) ended, as its exit status: 0 when
    the whole sound was delivered, and otherwise one of these. The engine words
    each for the file list (decoding_client/DecoderProcess); a status it does not
    know is shown as a number.
*/
namespace ExitStatus
{
    enum : int
    {
        usage = 64,      // the helper was started wrongly
        unreadable = 65, // not a file of any format FFmpeg reads
        noSound = 66,    // a readable file without any sound stream
        damaged = 67,    // the sound stops short of its header's length or fails to decode
        forbidden = 68,  // it tried a system call its confinement refuses (decoder/Confinement.h)
        unconfined = 70, // it could not confine itself, and so decoded nothing

        // No child could be made for a request (fork or its descriptors failed):
        // the server answers the request with this exit status in a wait
        // status (Request.h), for no child exists to have one.
        noChild = 71
    };
}
