#!/usr/bin/python3
"""Tags carried from every kind of tagged source to every output family, as
people tag their files: a FLAC with full tags and a cover, an MP3 with an
ID3v2.3 tag in UTF-16, an Opus file with METADATA_BLOCK_PICTURE, an M4A with
covr, trkn and disk, and a WAV with LIST/INFO, each converted by qenconvert to
WAV, AIFF, FLAC, Ogg Vorbis and MP3. mutagen and ffprobe read the outputs; with
--no-tags the outputs carry none and decode to the same samples.

    tags_carried.py BUILD_FOLDER
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TCON, TIT2, TPE1, TPE2, TPOS, TRCK, TYER
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus

HERE = os.path.dirname(os.path.abspath(__file__))
READ_TAGS = os.path.join(HERE, '..', 'output', 'read_tags.py')
OUTPUTS = ('wav16', 'aiff16', 'flac-medium', 'ogg-192', 'mp3-192')

TITLE, ARTIST, ALBUM = 'Sigur Rós', '坂本龍一', 'Мумий Тролль'
FULL = {'title': TITLE, 'artist': ARTIST, 'album': ALBUM, 'albumartist': 'Various Artists',
        'track': '3/12', 'disc': '1/2', 'date': '1999', 'genre': 'Post-rock'}
# RIFF INFO has no album artist, disc or picture.
INFO = {key: FULL[key] for key in ('title', 'artist', 'album', 'date', 'genre')} | {'track': '3'}

failures = []


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def picture(cover):
    flac_picture = Picture()
    flac_picture.type, flac_picture.mime, flac_picture.data = 3, 'image/jpeg', cover
    return flac_picture


def make_flac(path, tone, cover):
    run('ffmpeg', '-v', 'error', '-i', tone, '-c:a', 'flac', path)
    audio = FLAC(path)
    for key, value in (('TITLE', TITLE), ('ARTIST', ARTIST), ('ALBUM', ALBUM), ('ALBUMARTIST', 'Various Artists'),
                       ('TRACKNUMBER', '3'), ('TRACKTOTAL', '12'), ('DISCNUMBER', '1'), ('DISCTOTAL', '2'),
                       ('DATE', '1999'), ('GENRE', 'Post-rock')):
        audio[key] = value
    audio.add_picture(picture(cover))
    audio.save()


def make_mp3(path, tone, cover):
    run('lame', '--quiet', '-b', '192', tone, path)
    tag = ID3()
    for frame in (TIT2, TPE1, TALB):
        tag.add(frame(encoding=1, text=[{TIT2: TITLE, TPE1: ARTIST, TALB: ALBUM}[frame]]))
    tag.add(TPE2(encoding=1, text=['Various Artists']))
    tag.add(TRCK(encoding=1, text=['3/12']))
    tag.add(TPOS(encoding=1, text=['1/2']))
    tag.add(TYER(encoding=1, text=['1999']))
    tag.add(TCON(encoding=1, text=['Post-rock']))
    tag.add(APIC(encoding=1, mime='image/jpeg', type=3, desc='', data=cover))
    tag.save(path, v2_version=3)


def make_opus(path, tone, cover):
    run('ffmpeg', '-v', 'error', '-i', tone, '-c:a', 'libopus', '-b:a', '96k', path)
    audio = OggOpus(path)
    for key, value in (('title', TITLE), ('artist', ARTIST), ('album', ALBUM), ('albumartist', 'Various Artists'),
                       ('tracknumber', '3'), ('tracktotal', '12'), ('discnumber', '1'), ('disctotal', '2'),
                       ('date', '1999'), ('genre', 'Post-rock')):
        audio[key] = value
    audio['metadata_block_picture'] = base64.b64encode(picture(cover).write()).decode('ascii')
    audio.save()


def make_m4a(path, tone, cover):
    run('ffmpeg', '-v', 'error', '-i', tone, '-c:a', 'aac', '-b:a', '128k', path)
    audio = MP4(path)
    audio['\xa9nam'], audio['\xa9ART'], audio['\xa9alb'] = TITLE, ARTIST, ALBUM
    audio['aART'], audio['\xa9day'], audio['\xa9gen'] = 'Various Artists', '1999', 'Post-rock'
    audio['trkn'], audio['disk'] = [(3, 12)], [(1, 2)]
    audio['covr'] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    audio.save()


def make_wav(path, tone, _):
    metadata = ('title', TITLE, 'artist', ARTIST, 'album', ALBUM, 'date', '1999', 'genre', 'Post-rock', 'track', '3')
    arguments = [item for key, value in zip(metadata[::2], metadata[1::2]) for item in ('-metadata', key + '=' + value)]
    run('ffmpeg', '-v', 'error', '-i', tone, *arguments, '-c:a', 'pcm_s16le', path)


SOURCES = (('full tags.flac', make_flac, FULL, True), ('utf-16.mp3', make_mp3, FULL, True),
           ('picture.opus', make_opus, FULL, True), ('atoms.m4a', make_m4a, FULL, True),
           ('list info.wav', make_wav, INFO, False))


def read_tags(path):
    """The tags mutagen reads, a total joined to its number as "n/total"."""
    lines = run('/usr/bin/python3', READ_TAGS, path).decode('utf-8').splitlines()
    tags = {}
    for key, value in (line.split('=', 1) for line in lines):
        tags.setdefault(key, value)
    for number, total in (('track', 'tracktotal'), ('disc', 'disctotal')):
        if total in tags:
            tags[number] += '/' + tags.pop(total)
    return tags


def probe(path):
    result = json.loads(run('ffprobe', '-v', 'error', '-show_entries', 'format_tags:stream_tags', '-of', 'json', path))
    tags = {key.lower(): value for key, value in result.get('format', {}).get('tags', {}).items()}
    for stream in result.get('streams', []):
        tags.update({key.lower(): value for key, value in stream.get('tags', {}).items()})
    return tags


def samples(path):
    return hashlib.sha256(run('ffmpeg', '-v', 'error', '-i', path, '-map', '0:a', '-f', 's32le', '-')).hexdigest()


def check(name, condition, what):
    if not condition:
        failures.append('%s: %s' % (name, what))


def convert(qenconvert, source, choice, folder, *options):
    subprocess.run([qenconvert, '-q', *options, '--to', choice, '--out', folder, source], check=True)
    (output,) = os.listdir(folder)
    return os.path.join(folder, output)


def check_output(name, output, expected, cover_hash):
    read = read_tags(output)
    for key, value in expected.items():
        check(name, read.get(key) == value, '%s is %r, not %r' % (key, read.get(key), value))
    check(name, read.get('cover') == cover_hash, 'the cover is %s' % ('missing' if 'cover' not in read else 'another'))
    if output.endswith('.mp3'):
        check(name, read.get('id3') == '2.3', 'the MP3 tag is ID3v%s' % read.get('id3'))
    # ffprobe reads a WAV's INFO chunk alone, and INFO holds no album artist.
    probed = probe(output)
    for key in ('title', 'album') + (('album_artist',) if 'albumartist' in expected and not output.endswith('.wav') else ()):
        want = expected['albumartist' if key == 'album_artist' else key]
        check(name, probed.get(key) == want, 'ffprobe reads %s as %r' % (key, probed.get(key)))


def main(build):
    qenconvert = os.path.join(build, 'qenconvert')
    work = tempfile.mkdtemp()
    tone = os.path.join(work, 'tone.wav')
    cover_path = os.path.join(work, 'cover.jpg')
    run('sox', '-n', '-r', '44100', '-c', '2', '-b', '16', tone, 'synth', '2', 'sine', '440', 'sine', '660')
    run('ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=96x96:rate=1', '-frames:v', '1', cover_path)
    cover = open(cover_path, 'rb').read()

    for source_name, make, expected, has_cover in SOURCES:
        source = os.path.join(work, source_name)
        make(source, tone, cover)
        for choice in OUTPUTS:
            name = '%s to %s' % (source_name, choice)
            tagged = convert(qenconvert, source, choice, os.path.join(work, name))
            check_output(name, tagged, expected, hashlib.sha256(cover).hexdigest() if has_cover else None)

            bare = convert(qenconvert, source, choice, os.path.join(work, name + ' bare'), '--no-tags')
            check(name + ' --no-tags', read_tags(bare) == {}, 'tags are left: %s' % read_tags(bare))
            check(name + ' --no-tags', samples(bare) == samples(tagged), 'the samples differ from the tagged output\'s')

    for failure in failures:
        print('FAIL: ' + failure)
    print('%d outputs of %d sources checked, %d failures' % (len(SOURCES) * len(OUTPUTS), len(SOURCES), len(failures)))
    return 1 if failures else 0


sys.exit(main(sys.argv[1]))
