#!/usr/bin/python3
"""Prints the tags mutagen reads from a file, one "key=value" line each, the
same keys whatever the format: title, artist (once per value), album,
albumartist, track, disc, date, genre, composer, comment, cover (the SHA-256 of
the picture's bytes), cover_mime, and where the tag is ID3: id3 (its version)
and encoding_<key> (0 for Latin-1, 1 for UTF-16 with a byte order mark).
"""
import base64
import hashlib
import sys

import mutagen
from mutagen.flac import Picture
from mutagen.id3 import ID3

ID3_FRAMES = {"title": "TIT2", "artist": "TPE1", "album": "TALB", "albumartist": "TPE2",
              "track": "TRCK", "disc": "TPOS", "date": "TDRC", "genre": "TCON", "composer": "TCOM"}


def from_id3(tag):
    lines = [("id3", "2.%d" % tag.version[1])]
    for key, frame_id in ID3_FRAMES.items():
        for frame in tag.getall(frame_id):
            lines += [(key, str(text)) for text in frame.text]
            lines.append(("encoding_" + key, str(int(frame.encoding))))
    lines += [("comment", str(text)) for frame in tag.getall("COMM") for text in frame.text]
    lines += [("replaygain_" + f.desc.lower(), f.text[0]) for f in tag.getall("TXXX")]
    for picture in tag.getall("APIC"):
        lines += [("cover", hashlib.sha256(picture.data).hexdigest()), ("cover_mime", picture.mime)]
    return lines


def from_vorbis(audio):
    lines = []
    names = {"tracknumber": "track", "discnumber": "disc"}
    pictures = list(getattr(audio, "pictures", []))
    for key, value in audio.tags:
        if key.lower() == "metadata_block_picture":
            pictures.append(Picture(base64.b64decode(value)))
        else:
            lines.append((names.get(key.lower(), key.lower()), value))
    for picture in pictures:
        lines += [("cover", hashlib.sha256(picture.data).hexdigest()), ("cover_mime", picture.mime)]
    return lines


def main(path):
    if path.endswith(".mp3"):
        try:
            lines = from_id3(ID3(path))
        except mutagen.id3.ID3NoHeaderError:
            lines = []
    else:
        audio = mutagen.File(path)
        if audio.tags is None:
            lines = []
        elif isinstance(audio.tags, ID3):
            lines = from_id3(audio.tags)
        else:
            lines = from_vorbis(audio)
    for key, value in lines:
        print("%s=%s" % (key, value))


main(sys.argv[1])
