#!/usr/bin/env python3
"""Makes the input-screening corpus: valid, unusual and hostile audio files, and
manifest.json, which says for each file what reading it must give.

    make_corpus.py FOLDER

Valid files come from sox, ffmpeg, lame, flac and oggenc; unusual and hostile
ones are patched or built byte by byte. What a readable file holds is measured
with ffmpeg and ffprobe, independently of the application: its channels, rate,
frame count and, for lossless files, its samples as 32-bit integers or floats
in FILE.ref, which the tests compare with what the application reads.

Manifest entries: file, type (0 WAV, 1 AIFF, 2 FLAC, 3 MP3, 4 Ogg Vorbis),
expect ("read" or "unreadable"), and for "read": channels, rate, bits, frames,
tolerance (frames the length may differ by, for files cut short inside a
compressed frame), tags ("unreadable" for a file whose malformed tags are
lost, its sound read all the same), and either reference ("s32" or "f32") or, for lossy files,
rms (the level of the independent decoder's samples).
"""

import base64
import json
import os
import random
import shutil
import struct
import subprocess
import sys

out = os.path.abspath(sys.argv[1])
entries = []
rng = random.Random(20240601)

# The application's type codes of input files.
WAV, AIFF, FLAC, MP3, OGG = range(5)


def run(*command):
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          check=True).stdout


def path(name):
    return os.path.join(out, name)


def tone(name, seconds=1.0, rate=44100, channels=2, options=()):
    """A sox-made file of a chord with a little noise, so that every bit matters."""
    run('sox', '-n', '-r', str(rate), '-c', str(channels), *options, path(name),
        'synth', str(seconds), 'sine', '440', 'sine', '660', 'whitenoise', 'vol', '0.4')


def ffmpeg(source, name, *options):
    run('ffmpeg', '-v', 'error', '-y', '-i', path(source), *options, path(name))


def decoded(name, sample_format, decoder='ffmpeg'):
    if decoder == 'sox':
        return run('sox', path(name), '-t', sample_format[:3], '-')
    return run('ffmpeg', '-v', 'error', '-i', path(name), '-f', sample_format, '-c:a', 'pcm_' + sample_format, '-')


def probe(name):
    """The channels, rate and packet count of the first audio stream, by ffprobe."""
    fields = run('ffprobe', '-v', 'error', '-select_streams', 'a:0', '-count_packets', '-show_entries',
                 'stream=channels,sample_rate,nb_read_packets', '-of', 'default=nw=1', path(name)).decode().split()
    return {key: int(value) for key, value in (field.split('=') for field in fields)}


def unreadable(name, type_code):
    entries.append({'file': name, 'type': type_code, 'expect': 'unreadable'})


def readable(name, type_code, bits, frames=None, tolerance=0, reference=None, decoder='ffmpeg', reference_of=None,
             channels_and_rate=None):
    """A file that must be read; its channels, rate (unless given: those ffprobe cannot tell) and length
    come from ffprobe and the decoder, which decodes the reference from the file itself or from reference_of
    (a file that must read the same)."""
    stream = probe(name) if channels_and_rate is None else dict(zip(('channels', 'sample_rate'), channels_and_rate))
    channels = stream['channels']
    entry = {'file': name, 'type': type_code, 'expect': 'read', 'channels': channels,
             'rate': stream['sample_rate'], 'bits': bits, 'tolerance': tolerance}

    if reference:
        samples = decoded(reference_of or name, reference + 'le', decoder)
        with open(path(name) + '.ref', 'wb') as f:
            f.write(samples)
        entry['reference'] = reference
        frames = frames if frames is not None else len(samples) // (4 * channels)

    else:
        entry['rms'] = rms(name)

    if frames is None:
        frames = len(decoded(name, 'f32le')) // (4 * channels)

    entry['frames'] = frames
    entries.append(entry)


def rms(name):
    samples = decoded(name, 'f32le')
    values = struct.unpack('<%df' % (len(samples) // 4), samples)
    return (sum(v * v for v in values) / max(1, len(values))) ** 0.5


def same_as(name, source):
    """A file that must read as another one already measured."""
    entry = dict(next(e for e in entries if e['file'] == source), file=name)
    if 'reference' in entry:
        shutil.copy(path(source) + '.ref', path(name) + '.ref')
    entries.append(entry)


def mp3_frames(name, samples_per_frame):
    return probe(name)['nb_read_packets'] * samples_per_frame


def write(name, data):
    with open(path(name), 'wb') as f:
        f.write(data)


def read(name):
    with open(path(name), 'rb') as f:
        return f.read()


def chunk(chunk_id, body, big_endian=False):
    size = struct.pack('>I' if big_endian else '<I', len(body))
    return chunk_id + size + body + (b'\0' if len(body) % 2 else b'')


def wav(chunks, riff_size=None):
    body = b'WAVE' + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body) if riff_size is None else riff_size) + body


def fmt(channels=2, rate=44100, bits=16, tag=1, block_align=None):
    block_align = channels * bits // 8 if block_align is None else block_align
    return chunk(b'fmt ', struct.pack('<HHIIHH', tag, channels, rate, rate * block_align, block_align, bits))


def noise(size):
    return rng.randbytes(size)


def aiff_rate(rate):
    """An 80-bit extended float of an integer rate."""
    exponent = 16383 + rate.bit_length() - 1
    return struct.pack('>HQ', exponent, rate << (64 - rate.bit_length()))


def aiff(channels=2, frames=1000, bits=16, rate=44100, data=None, extra=b''):
    data = noise(frames * channels * bits // 8) if data is None else data
    comm = chunk(b'COMM', struct.pack('>hIh', channels, frames, bits) + aiff_rate(rate), True)
    ssnd = chunk(b'SSND', struct.pack('>II', 0, 0) + data, True)
    body = b'AIFF' + comm + extra + ssnd
    return b'FORM' + struct.pack('>I', len(body)) + body


def id3v2(size):
    return b'ID3\x04\0\0' + bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127]) + \
        b'TIT2' + struct.pack('>I', size - 10) + b'\0\0' + b'\0' * (size - 10)


def ogg_crc(page):
    """The CRC of an Ogg page, computed with its own CRC field as zero."""
    page = bytearray(page)
    page[22:26] = b'\0\0\0\0'
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04c11db7 if crc & 0x80000000 else crc << 1) & 0xffffffff
    return crc


def truncate(source, name, keep):
    data = read(source)
    write(name, data[:int(len(data) * keep)])


#==============================================================================
shutil.rmtree(out, ignore_errors=True)
for folder in ('wav', 'aiff', 'flac', 'mp3', 'ogg', 'coded', 'hostile', 'decoded'):
    os.makedirs(path(folder))

# WAV: the common and the unusual layouts, all decoded bit for bit.
tone('wav/pcm16.wav', options=('-b', '16'))
tone('wav/pcm8_mono.wav', channels=1, options=('-b', '8'))
tone('wav/pcm24_48k.wav', rate=48000, options=('-b', '24'))
tone('wav/pcm32.wav', options=('-b', '32', '-e', 'signed-integer'))
tone('wav/extensible_6ch.wav', channels=6, options=('-b', '24'))
ffmpeg('wav/pcm16.wav', 'wav/float32.wav', '-c:a', 'pcm_f32le')
ffmpeg('wav/pcm16.wav', 'wav/float64.wav', '-c:a', 'pcm_f64le')
ffmpeg('wav/pcm16.wav', 'wav/bext.bwf', '-write_bext', '1', '-metadata', 'originator=qen', '-f', 'wav')
ffmpeg('wav/pcm16.wav', 'wav/list_info.wav', '-metadata', 'title=A title', '-metadata', 'artist=Someone')
ffmpeg('wav/pcm16.wav', 'wav/rf64.wav', '-rf64', 'always')
write('wav/id3_chunk.wav', read('wav/pcm16.wav') + chunk(b'id3 ', id3v2(200)))
write('wav/streamed_ffmpeg.wav', run('ffmpeg', '-v', 'error', '-i', path('wav/pcm16.wav'), '-f', 'wav', '-'))
write('wav/streamed_sox.wav', run('sox', path('wav/pcm16.wav'), '-t', 'wav', '-'))
unset = bytearray(read('wav/pcm16.wav'))
data = unset.find(b'data')
unset[4:8] = unset[data + 4:data + 8] = b'\0\0\0\0'
write('wav/sizes_unset.wav', bytes(unset))
for name in ('pcm16.wav', 'pcm8_mono.wav', 'pcm24_48k.wav', 'pcm32.wav', 'extensible_6ch.wav', 'bext.bwf',
             'list_info.wav', 'rf64.wav', 'id3_chunk.wav', 'streamed_ffmpeg.wav', 'streamed_sox.wav', 'sizes_unset.wav'):
    bits = {'pcm8_mono.wav': 8, 'pcm24_48k.wav': 24, 'pcm32.wav': 32, 'extensible_6ch.wav': 24}.get(name, 16)
    readable('wav/' + name, WAV, bits, reference='s32')
readable('wav/float32.wav', WAV, 32, reference='f32')
readable('wav/float64.wav', WAV, 64, reference='f32')

# AIFF and AIFF-C.
tone('aiff/pcm16.aiff', options=('-b', '16'))
tone('aiff/pcm24_mono.aif', channels=1, options=('-b', '24'))
ffmpeg('aiff/pcm16.aiff', 'aiff/sowt.aiff', '-c:a', 'pcm_s16le')
ffmpeg('aiff/pcm16.aiff', 'aiff/fl32.aiff', '-c:a', 'pcm_f32be')
write('aiff/streamed_ffmpeg.aiff', run('ffmpeg', '-v', 'error', '-i', path('aiff/pcm16.aiff'), '-f', 'aiff', '-'))
for name, bits in (('pcm16.aiff', 16), ('pcm24_mono.aif', 24), ('sowt.aiff', 16)):
    readable('aiff/' + name, AIFF, bits, reference='s32')
same_as('aiff/streamed_ffmpeg.aiff', 'aiff/pcm16.aiff')   # which ffprobe cannot read
readable('aiff/fl32.aiff', AIFF, 32, reference='f32')

# FLAC, with tags and pictures before the audio.
run('flac', '-s', '-f', '-o', path('flac/cd.flac'), path('wav/pcm16.wav'))
run('flac', '-s', '-f', '-o', path('flac/hires.flac'), path('wav/pcm24_48k.wav'))
write('flac/id3v2.flac', id3v2(4096) + read('flac/cd.flac'))
write('flac/picture.bin', noise(3 * 1024 * 1024))
shutil.copy(path('flac/cd.flac'), path('flac/large_picture.flac'))
run('metaflac', '--import-picture-from=3|image/jpeg||640x480x24|' + path('flac/picture.bin'), path('flac/large_picture.flac'))
os.remove(path('flac/picture.bin'))
for name, bits in (('cd.flac', 16), ('hires.flac', 24), ('id3v2.flac', 16), ('large_picture.flac', 16)):
    readable('flac/' + name, FLAC, bits, reference='s32')

# MP3 of every MPEG version and layer, constant and variable rate, with and without a Xing or Info frame.
# With one, the encoder's delay and padding are left out: the MP3 is as long as its source; without
# one, every frame is decoded whole.
for name, rate, channels, samples, options in (
        ('mpeg1_cbr.mp3', 44100, 2, 1152, ('-b', '128')),
        ('mpeg1_cbr_noxing.mp3', 44100, 2, 1152, ('-b', '128', '-t')),
        ('mpeg1_vbr.mp3', 48000, 2, 1152, ('-V', '2')),
        ('mpeg1_vbr_noxing.mp3', 44100, 2, 1152, ('-V', '2', '-t')),
        ('mpeg1_mono.mp3', 32000, 1, 1152, ('-b', '64')),
        ('mpeg2_22k.mp3', 22050, 2, 576, ('-b', '64')),
        ('mpeg2_16k_vbr_noxing.mp3', 16000, 1, 576, ('-V', '4', '-t')),
        ('mpeg25_11k.mp3', 11025, 2, 576, ('-b', '32')),
        ('mpeg25_8k_noxing.mp3', 8000, 1, 576, ('-b', '16', '-t'))):
    tone('mp3/source.wav', seconds=1.5, rate=rate, channels=channels, options=('-b', '16'))
    run('lame', '--quiet', '--noreplaygain', *options, path('mp3/source.wav'), path('mp3/' + name))
    has_info_frame = '-t' not in options
    frames = len(decoded('mp3/source.wav', 's16le')) // (2 * channels) if has_info_frame else mp3_frames('mp3/' + name, samples)
    readable('mp3/' + name, 3, 32, frames=frames)
os.remove(path('mp3/source.wav'))
ffmpeg('wav/pcm16.wav', 'mp3/layer2.mp3', '-c:a', 'mp2', '-f', 'mp2')
readable('mp3/layer2.mp3', MP3, 32, frames=mp3_frames('mp3/layer2.mp3', 1152))
write('mp3/two_id3v2.mp3', id3v2(2048) + id3v2(3000) + read('mp3/mpeg1_cbr.mp3') + b'TAG' + b'\0' * 125)
same_as('mp3/two_id3v2.mp3', 'mp3/mpeg1_cbr.mp3')
ape_item = struct.pack('<II', 5, 0) + b'Title\0' + b'A day'
ape_tag = b''.join(b'APETAGEX' + struct.pack('<IIII', 2000, 32 + len(ape_item), 1, flags) + b'\0' * 8 + item
                   for flags, item in ((0xa0000000, ape_item), (0x80000000, b'')))    # header and items, footer
write('mp3/ape_tag.mp3', read('mp3/mpeg1_cbr.mp3') + ape_tag)
same_as('mp3/ape_tag.mp3', 'mp3/mpeg1_cbr.mp3')

# Ogg Vorbis, single and chained links that agree.
run('oggenc', '-Q', '-s', '1001', '-o', path('ogg/stereo.ogg'), path('wav/pcm16.wav'))
run('oggenc', '-Q', '-s', '1002', '-o', path('ogg/mono.ogg'), path('wav/pcm8_mono.wav'))
tone('ogg/second.wav', seconds=0.7, options=('-b', '16'))
run('oggenc', '-Q', '-s', '1003', '-o', path('ogg/second.ogg'), path('ogg/second.wav'))
write('ogg/chained.ogg', read('ogg/stereo.ogg') + read('ogg/second.ogg'))
readable('ogg/stereo.ogg', OGG, 16)
stereo_ogg_frames = entries[-1]['frames']
readable('ogg/mono.ogg', OGG, 16)
readable('ogg/chained.ogg', OGG, 16, frames=stereo_ogg_frames + len(decoded('ogg/second.ogg', 'f32le')) // 8)
for name in ('second.wav', 'second.ogg'):
    os.remove(path('ogg/' + name))

#==============================================================================
# Cut short by a failed copy: read up to where the audio ends.
truncate('wav/pcm16.wav', 'hostile/truncated.wav', 0.6)
truncate('aiff/pcm16.aiff', 'hostile/truncated.aiff', 0.6)
truncate('flac/cd.flac', 'hostile/truncated.flac', 0.6)
truncate('mp3/mpeg1_cbr.mp3', 'hostile/truncated.mp3', 0.6)
truncate('ogg/stereo.ogg', 'hostile/truncated.ogg', 0.6)
readable('hostile/truncated.wav', WAV, 16, reference='s32')
readable('hostile/truncated.aiff', AIFF, 16, reference='s32')
readable('hostile/truncated.flac', FLAC, 16, tolerance=4608, reference='s32')
readable('hostile/truncated.mp3', MP3, 32, frames=mp3_frames('hostile/truncated.mp3', 1152))   # its Info frame counts more
readable('hostile/truncated.ogg', OGG, 16, tolerance=2048)

# Headers declaring far more audio than the file holds.
pcm = bytes(noise(4000))
write('hostile/wav_sizes_ffffffff.wav', b'RIFF\xff\xff\xff\xffWAVE' + fmt() + b'data\xff\xff\xff\xff' + pcm)
readable('hostile/wav_sizes_ffffffff.wav', WAV, 16, frames=1000, reference='s32')
write('hostile/aiff_huge_frame_count.aiff', aiff(frames=1000).replace(struct.pack('>hIh', 2, 1000, 16), struct.pack('>hIh', 2, 0x7fffffff, 16)))
readable('hostile/aiff_huge_frame_count.aiff', AIFF, 16, frames=1000, reference='s32')
flac = bytearray(read('flac/cd.flac'))
flac[4 + 4 + 13] = (flac[4 + 4 + 13] & 0xf0) | 0x0f    # STREAMINFO total samples: 36 bits, the top nibble first
flac[4 + 4 + 14:4 + 4 + 18] = b'\xff\xff\xff\xff'
write('hostile/flac_huge_total.flac', bytes(flac))
readable('hostile/flac_huge_total.flac', FLAC, 16, frames=44100, reference='s32')
ogg = bytearray(read('ogg/stereo.ogg'))
last_page = ogg.rfind(b'OggS')
ogg[last_page + 6:last_page + 14] = struct.pack('<q', 0x7fffffff)   # a last granule position of half a day
ogg[last_page + 22:last_page + 26] = struct.pack('<I', ogg_crc(ogg[last_page:]))
write('hostile/ogg_huge_granule.ogg', bytes(ogg))
readable('hostile/ogg_huge_granule.ogg', OGG, 16, frames=stereo_ogg_frames, tolerance=2048)
ogg[last_page + 6:last_page + 14] = struct.pack('<q', 1 << 40)     # which JUCE's reader takes as a length of 0
ogg[last_page + 22:last_page + 26] = struct.pack('<I', ogg_crc(ogg[last_page:]))
write('hostile/ogg_granule_wraps.ogg', bytes(ogg))
unreadable('hostile/ogg_granule_wraps.ogg', OGG)
mp3 = bytearray(read('mp3/mpeg1_vbr.mp3'))
xing = mp3.find(b'Xing')
mp3[xing + 8:xing + 12] = struct.pack('>I', 10 ** 9)             # a Xing frame count of years
write('hostile/mp3_huge_xing.mp3', bytes(mp3))
readable('hostile/mp3_huge_xing.mp3', MP3, 32, frames=mp3_frames('mp3/mpeg1_vbr.mp3', 1152))   # not believed: every frame whole

# A damaged frame header (bit rate index 15) after ten frames: the sound ends there
# (a header not valid but otherwise like the first once kept the screen looping).
mp3 = bytearray(read('mp3/mpeg1_cbr_noxing.mp3'))
frame = 0
for _ in range(10):
    frame += 144 * 128000 // 44100 + ((mp3[frame + 2] >> 1) & 1)
mp3[frame + 2] |= 0xf0
write('hostile/mp3_damaged_frame.mp3', bytes(mp3))
readable('hostile/mp3_damaged_frame.mp3', MP3, 32, frames=10 * 1152)

# Crashes, hangs and memory in JUCE's readers.
write('hostile/aiff_0_bits.aiff', aiff(bits=0, data=noise(4000)))
write('hostile/wav_adtl_past_end.wav', wav([fmt(), chunk(b'data', pcm), b'LIST' + struct.pack('<I', 100000) + b'adtl' + b'labl' + struct.pack('<I', 20)], riff_size=200000))
readable('hostile/wav_adtl_past_end.wav', WAV, 16, frames=1000, reference='s32')
write('hostile/wav_adtl_label_out_of_list.wav', wav([fmt(), chunk(b'LIST', b'adtl' + b'labl' + struct.pack('<I', 0x7fffff00) + b'\0' * 8), chunk(b'data', pcm)]))
write('hostile/wav_adtl_short_label.wav', wav([fmt(), chunk(b'LIST', b'adtl' + b'labl' + struct.pack('<I', 2) + b'ab'), chunk(b'data', pcm)]))
write('hostile/wav_65535_channels.wav', wav([fmt(channels=65535, bits=16, block_align=65535 * 2 & 0xffff), chunk(b'data', pcm)]))
write('hostile/wav_wide_frame.wav', wav([fmt(channels=200, bits=32), chunk(b'data', noise(8000))]))
write('hostile/aiff_wide_frame.aiff', aiff(channels=3000, frames=2, bits=32))
smpl_billions = struct.pack('<9I', 0, 0, 0, 60, 0, 0, 0, 4000000000, 0)
write('hostile/wav_smpl_billions.wav', wav([fmt(), b'smpl' + struct.pack('<I', 4000000000) + smpl_billions, chunk(b'data', pcm)]))
write('hostile/wav_cue_billions.wav', wav([fmt(), b'cue ' + struct.pack('<I', 4000000000) + struct.pack('<I', 4000000000), chunk(b'data', pcm)]))
write('hostile/wav_smpl_count_only.wav', wav([fmt(), chunk(b'smpl', smpl_billions), chunk(b'data', pcm)]))
readable('hostile/wav_smpl_count_only.wav', WAV, 16, frames=1000, reference='s32')
write('hostile/wav_chunk_gigabytes.wav', wav([fmt(), b'bext' + struct.pack('<I', 3000000000) + b'\0' * 64, chunk(b'data', pcm)]))
write('hostile/wav_12_bits.wav', wav([fmt(bits=12, block_align=4), chunk(b'data', pcm)]))
write('hostile/wav_20_bits.wav', wav([fmt(bits=20, block_align=6), chunk(b'data', noise(6000))]))
readable('hostile/wav_12_bits.wav', 0, 12, reference='s32')   # the bits below the depth are kept, as other decoders keep them
readable('hostile/wav_20_bits.wav', 0, 20, reference='s32')
for name in ('aiff_0_bits.aiff', 'wav_adtl_label_out_of_list.wav', 'wav_adtl_short_label.wav', 'wav_65535_channels.wav',
             'wav_wide_frame.wav', 'aiff_wide_frame.aiff', 'wav_smpl_billions.wav', 'wav_cue_billions.wav',
             'wav_chunk_gigabytes.wav'):
    unreadable('hostile/' + name, 1 if name.endswith('.aiff') else 0)

tone('hostile/source_4ch.wav', seconds=0.5, channels=4, options=('-b', '16'))
run('oggenc', '-Q', '-s', '1004', '-o', path('hostile/4ch.ogg'), path('hostile/source_4ch.wav'))
run('oggenc', '-Q', '-s', '1005', '--resample', '22050', '-o', path('hostile/22k.ogg'), path('wav/pcm16.wav'))
write('hostile/ogg_chain_fewer_channels.ogg', read('hostile/4ch.ogg') + read('ogg/mono.ogg'))
write('hostile/ogg_chain_rate_change.ogg', read('ogg/stereo.ogg') + read('hostile/22k.ogg'))
for name in ('source_4ch.wav', '4ch.ogg', '22k.ogg'):
    os.remove(path('hostile/' + name))
write('hostile/ogg_chain_last_link_headers_cut.ogg', read('ogg/stereo.ogg') + read('ogg/mono.ogg')[:58])   # its first page only
unreadable('hostile/ogg_chain_last_link_headers_cut.ogg', OGG)
unreadable('hostile/ogg_chain_fewer_channels.ogg', OGG)
unreadable('hostile/ogg_chain_rate_change.ogg', OGG)
run('ffmpeg', '-v', 'error', '-i', path('wav/pcm16.wav'), '-c:a', 'libopus', path('hostile/opus.ogg'))
unreadable('hostile/opus.ogg', OGG)

#==============================================================================
# WAV and AIFF codings the framework cannot read, which the application decodes
# itself: each mono and stereo at two rates, then cut short, damaged, and with
# odd channel counts. The reference decoder is the one that follows the codec's
# own reference: sox for IMA ADPCM (the IMA's shifts and additions; ffmpeg
# multiplies), ffmpeg for the others (Microsoft's integer division for MS ADPCM,
# where sox shifts; sox reads no AIFF-C G.711 and no 20 bits in 24).
def chunk_body(data, chunk_id, big_endian=False):
    """The position and length of the body of a file's first chunk of that id."""
    pos = 12
    while pos + 8 <= len(data):
        length = struct.unpack('>I' if big_endian else '<I', data[pos + 4:pos + 8])[0]
        if data[pos:pos + 4] == chunk_id:
            return pos + 8, length
        pos += 8 + length + (length & 1)
    raise ValueError(chunk_id)


def patched(source, name, chunk_id, offset, layout, value, big_endian=False):
    """A copy of source with a field of a chunk's body changed."""
    data = bytearray(read(source))
    body, _ = chunk_body(data, chunk_id, big_endian)
    data[body + offset:body + offset + struct.calcsize(layout)] = struct.pack(layout, value)
    write(name, bytes(data))


def narrowed(source, name, bits):
    """A copy of a PCM file declaring fewer bits than its containers hold, the bits below cleared."""
    big_endian = name.endswith('.aiff')
    data = bytearray(read(source))
    body, length = chunk_body(data, b'SSND' if big_endian else b'data', big_endian)
    width = (bits + 7) // 8
    first = body + 8 + width - 1 if big_endian else body
    for low in range(first, body + length, width):
        data[low] &= (0xff << (8 * width - bits)) & 0xff
    write(name, bytes(data))
    if big_endian:
        patched(name, name, b'COMM', 6, '>H', bits, True)
    elif read(name)[20:22] == b'\xfe\xff':
        patched(name, name, b'fmt ', 18, '<H', bits)            # the valid bits of an extensible format
    else:
        patched(name, name, b'fmt ', 14, '<H', bits)


def plain_pcm(source, name):
    """A copy of a 24-bit WAV with the plain PCM format chunk (sox writes the extensible one)."""
    data = read(source)
    channels, rate = struct.unpack('<HI', data[22:28])
    body, length = chunk_body(data, b'data')
    write(name, wav([fmt(channels, rate, 24), chunk(b'data', data[body:body + length])]))


def data_before_format(source, name):
    data = read(source)
    fmt_body, fmt_length = chunk_body(data, b'fmt ')
    data_body, data_length = chunk_body(data, b'data')
    write(name, wav([data[data_body - 8:data_body + data_length], data[fmt_body - 8:fmt_body + fmt_length]]))


def fact_frames(name):
    data = read(name)
    body, _ = chunk_body(data, b'fact')
    return struct.unpack('<I', data[body:body + 4])[0]


def adpcm_channels(sources, name, layout):
    """An IMA or MS ADPCM file of several channels, made of mono ones of the same layout. Block by block:
    IMA, each channel's header, then 4 bytes of each channel in turn; MS, each field of the header
    channel by channel, then the channels' nibbles in turn."""
    monos = [read(source) for source in sources]
    channels = len(monos)
    fmt_body, fmt_length = chunk_body(monos[0], b'fmt ')
    new_format = bytearray(monos[0][fmt_body:fmt_body + fmt_length])
    rate, _, block, _, _, frames_per_block = struct.unpack('<IIHHHH', new_format[4:20])
    datas = [m[b:b + n] for m, (b, n) in ((m, chunk_body(m, b'data')) for m in monos)]
    out = bytearray()
    for start in range(0, len(datas[0]) // block * block, block):
        blocks = [d[start:start + block] for d in datas]
        if layout == 'ima':
            for group in range(0, block, 4):
                for b in blocks:
                    out += b[group:group + 4]
            continue
        for field, size in ((0, 1), (1, 2), (3, 2), (5, 2)):
            for b in blocks:
                out += b[field:field + size]
        codes = [[(byte >> shift) & 15 for byte in b[7:] for shift in (4, 0)] for b in blocks]
        sequence = [codes[c][i] for i in range(frames_per_block - 2) for c in range(channels)] + [0]
        out += bytes(sequence[i] << 4 | sequence[i + 1] for i in range(0, len(sequence) - 1, 2))
    new_block = len(out) // (len(datas[0]) // block)
    new_format[2:4] = struct.pack('<H', channels)
    new_format[8:14] = struct.pack('<IH', rate * new_block // frames_per_block, new_block)
    write(name, wav([chunk(b'fmt ', bytes(new_format)), chunk(b'fact', struct.pack('<I', fact_frames(sources[0]))),
                     chunk(b'data', bytes(out))]))


def interleaved_reference(sources, name, decoder):
    """The references of mono files, interleaved: what a file of their channels must read as."""
    channels = [decoded(source, 's32le', decoder) for source in sources]
    with open(path(name) + '.ref', 'wb') as f:
        for frame in range(min(len(c) for c in channels) // 4):
            for samples in channels:
                f.write(samples[4 * frame:4 * frame + 4])


def make_coded(folder, channels, rate):
    """Every coding of one channel count and rate: file name, type, depth listed, reference, decoder."""
    made = []

    def name(kind, extension='wav'):
        return '%s/%s_%dch_%dk.%s' % (folder, kind, channels, rate // 1000, extension)

    sources = {bits: name('source%d' % bits) for bits in (16, 24)}
    for bits, source in sources.items():
        tone(source, seconds=0.3, rate=rate, channels=channels, options=('-b', str(bits)))
    tone(name('mulaw'), seconds=0.3, rate=rate, channels=channels, options=('-e', 'u-law'))
    tone(name('alaw'), seconds=0.3, rate=rate, channels=channels, options=('-e', 'a-law'))
    tone(name('ima_adpcm'), seconds=0.3, rate=rate, channels=channels, options=('-e', 'ima-adpcm'))
    ffmpeg(sources[16], name('ms_adpcm'), '-c:a', 'adpcm_ms')
    narrowed(sources[16], name('pcm12'), 12)
    plain_pcm(sources[24], name('pcm20'))
    narrowed(name('pcm20'), name('pcm20'), 20)
    narrowed(sources[24], name('pcm20_extensible'), 20)
    data_before_format(sources[16], name('data_before_format'))
    run('sox', path(sources[16]), path(name('source16', 'aiff')))
    run('sox', path(sources[24]), path(name('source24', 'aiff')))
    narrowed(name('source16', 'aiff'), name('pcm12', 'aiff'), 12)
    narrowed(name('source24', 'aiff'), name('pcm20', 'aiff'), 20)
    for codec, kind in (('pcm_mulaw', 'ulaw'), ('pcm_alaw', 'alaw'), ('pcm_f64be', 'fl64')):
        ffmpeg(sources[24], name(kind, 'aiff'), '-c:a', codec)
    for kind in ('ulaw', 'alaw'):
        data = read(name(kind, 'aiff'))
        write(name(kind.upper(), 'aiff'), data.replace(kind.encode(), kind.upper().encode(), 1))
    for source in list(sources.values()) + [name('source16', 'aiff'), name('source24', 'aiff')]:
        os.remove(path(source))

    for kind, bits in (('mulaw', 16), ('alaw', 16), ('ima_adpcm', 16), ('ms_adpcm', 16), ('pcm12', 12), ('pcm20', 20),
                       ('pcm20_extensible', 20), ('data_before_format', 16)):
        made.append((name(kind), 0, bits, 's32', 'sox' if kind == 'ima_adpcm' else 'ffmpeg'))
    for kind, bits in (('pcm12', 12), ('pcm20', 20), ('ulaw', 16), ('ULAW', 16), ('alaw', 16), ('ALAW', 16), ('fl64', 64)):
        made.append((name(kind, 'aiff'), 1, bits, 'f32' if kind == 'fl64' else 's32', 'ffmpeg'))
    return made


for channels in (1, 2):
    for rate in (8000, 48000):
        for file_name, type_code, bits, reference, decoder in make_coded('coded', channels, rate):
            adpcm = 'adpcm' in file_name
            readable(file_name, type_code, bits, reference=reference, decoder=decoder,
                     frames=fact_frames(file_name) if adpcm else None)


def coded(kind, extension='wav'):
    return 'coded/%s_2ch_48k.%s' % (kind, extension)


def hostile(kind, extension='wav'):
    return 'hostile/coded_%s.%s' % (kind, extension)


def block_align(data):
    body, _ = chunk_body(data, b'fmt ')
    return struct.unpack('<H', data[body + 12:body + 14])[0]


def truncated_within_a_block(source, name, block=None):
    """Cut short in the middle of the block (a WAV's block align, or an AIFF's frame) that holds 60 % of the sound."""
    data = read(source)
    big_endian = name.endswith('.aiff')
    body, length = chunk_body(data, b'SSND' if big_endian else b'data', big_endian)
    block = block or block_align(data)
    write(name, data[:body + int(length * 0.6) // block * block + block // 2 + 1])


# Cut short: read up to the last whole frame, or the last whole group of an ADPCM block.
for kind, bits, decoder in (('mulaw', 16, 'ffmpeg'), ('alaw', 16, 'ffmpeg'), ('ima_adpcm', 16, 'sox'),
                            ('ms_adpcm', 16, 'ffmpeg'), ('pcm12', 12, 'ffmpeg'), ('pcm20', 20, 'ffmpeg')):
    truncated_within_a_block(coded(kind), hostile(kind + '_truncated'))
    readable(hostile(kind + '_truncated'), 0, bits, reference='s32', decoder=decoder)
for kind, block, bits, reference in (('ulaw', 2, 16, 's32'), ('fl64', 16, 64, 'f32'), ('pcm20', 6, 20, 's32')):
    truncated_within_a_block(coded(kind, 'aiff'), hostile(kind + '_truncated', 'aiff'), block)
    readable(hostile(kind + '_truncated', 'aiff'), 1, bits, reference=reference)
truncate(coded('data_before_format'), hostile('data_before_format_truncated'), 0.6)
unreadable(hostile('data_before_format_truncated'), 0)

# Damaged blocks inside a file read as sox reads them: a step index or a predictor out of its table as 0.
data = bytearray(read(coded('ima_adpcm')))
body, _ = chunk_body(data, b'data')
data[body + 2 * block_align(data) + 2] = 100
write(hostile('ima_adpcm_step_index'), bytes(data))
readable(hostile('ima_adpcm_step_index'), 0, 16, reference='s32', decoder='sox', frames=fact_frames(coded('ima_adpcm')))
data = bytearray(read(coded('ms_adpcm')))
body, _ = chunk_body(data, b'data')
data[body + 2 * block_align(data) + 1] = 9
write(hostile('ms_adpcm_predictor'), bytes(data))
data[body + 2 * block_align(data) + 1] = 0
write('coded/repaired.wav', bytes(data))
readable(hostile('ms_adpcm_predictor'), 0, 16, reference='s32', reference_of='coded/repaired.wav',
         frames=fact_frames(coded('ms_adpcm')))
os.remove(path('coded/repaired.wav'))

# A fact chunk outside the last block is not the length.
patched(coded('ima_adpcm'), hostile('ima_adpcm_fact_lies'), b'fact', 0, '<I', 1)
readable(hostile('ima_adpcm_fact_lies'), 0, 16, reference='s32', decoder='sox')

# A depth declared far below its container's, 12 bits in 24: the samples are the containers' (ffmpeg
# takes the declared depth for the container's).
patched('coded/pcm20_extensible_2ch_8k.wav', hostile('extensible_12_in_24'), b'fmt ', 18, '<H', 12)
readable(hostile('extensible_12_in_24'), 0, 12, reference='s32', reference_of='coded/pcm20_extensible_2ch_8k.wav')

# Headers that lie about the layout: refused.
for source, name, chunk_id, offset, layout, value in (
        (coded('mulaw'), 'mulaw_block_align', b'fmt ', 12, '<H', 3),
        (coded('alaw'), 'alaw_16_bits', b'fmt ', 14, '<H', 16),
        (coded('ima_adpcm'), 'ima_adpcm_block_below_header', b'fmt ', 12, '<H', 7),
        (coded('ima_adpcm'), 'ima_adpcm_frames_past_block', b'fmt ', 18, '<H', 2042),
        (coded('ima_adpcm'), 'ima_adpcm_3_bits', b'fmt ', 14, '<H', 3),
        (coded('ms_adpcm'), 'ms_adpcm_6_coefficients', b'fmt ', 20, '<H', 6),
        (coded('ms_adpcm'), 'ms_adpcm_coefficients_past_chunk', b'fmt ', 20, '<H', 200),
        (coded('ms_adpcm'), 'ms_adpcm_frames_past_block', b'fmt ', 18, '<H', 2000),
        (coded('pcm12'), 'pcm20_in_16', b'fmt ', 14, '<H', 20),
        (coded('pcm20_extensible'), 'extensible_ima_adpcm', b'fmt ', 24, '<H', 0x11)):
    patched(source, hostile(name), chunk_id, offset, layout, value)
    unreadable(hostile(name), 0)
for source, name, offset, layout, value in (
        (coded('ulaw', 'aiff'), 'ulaw_24_bits', 6, '>H', 24),
        (coded('fl64', 'aiff'), 'fl64_32_bits', 6, '>H', 32),
        (coded('fl64', 'aiff'), 'fl64_65_channels', 0, '>H', 65),
        (coded('pcm20', 'aiff'), 'pcm_33_bits', 6, '>H', 33)):
    patched(source, hostile(name, 'aiff'), b'COMM', offset, layout, value, True)
    unreadable(hostile(name, 'aiff'), 1)
data = read(coded('ms_adpcm'))
fmt_body, fmt_length = chunk_body(data, b'fmt ')
write(hostile('ms_adpcm_data_below_header'), wav([chunk(b'fmt ', data[fmt_body:fmt_body + fmt_length]), chunk(b'data', b'\1' * 13)]))
write(hostile('no_format_after_data'), wav([chunk(b'data', pcm), chunk(b'LIST', b'INFO')]))
for name in ('ms_adpcm_data_below_header', 'no_format_after_data'):
    unreadable(hostile(name), 0)

# Odd channel counts, up to the most the screening takes (sox codes ADPCM of up to 16 channels; more are
# made of mono files, cycling through a few).
for channels, rate in ((3, 8000), (5, 22050)):
    tone('coded/source.wav', seconds=0.1, rate=rate, channels=channels, options=('-b', '16'))
    for encoding in ('ima-adpcm', 'u-law'):
        name = 'coded/%s_%dch.wav' % (encoding, channels)
        run('sox', path('coded/source.wav'), '-e', encoding, path(name))
        readable(name, 0, 16, reference='s32', decoder='sox', frames=fact_frames(name) if encoding == 'ima-adpcm' else None,
                 channels_and_rate=(channels, rate))
    os.remove(path('coded/source.wav'))
monos = []
for channel in range(7):
    monos.append('coded/mono%d.wav' % channel)
    tone('coded/source.wav', seconds=0.3, rate=8000, channels=1, options=('-b', '16'))
    run('sox', path('coded/source.wav'), '-e', 'ima-adpcm', path(monos[-1]))
    ffmpeg('coded/source.wav', monos[-1] + '.ms.wav', '-c:a', 'adpcm_ms')
    os.remove(path('coded/source.wav'))
for name, layout, sources, decoder in (('coded/ima_adpcm_64ch.wav', 'ima', [monos[c % 7] for c in range(64)], 'sox'),
                                       ('coded/ms_adpcm_3ch.wav', 'ms', [m + '.ms.wav' for m in monos[:3]], 'ffmpeg')):
    adpcm_channels(sources, name, layout)
    readable(name, 0, 16, frames=fact_frames(sources[0]), reference='s32', decoder=decoder, reference_of=sources[0],
             channels_and_rate=(len(sources), 8000))
    interleaved_reference(sources, name, decoder)   # in place of the first mono's
tone('coded/source.wav', seconds=0.1, rate=8000, channels=64, options=('-b', '16'))
run('sox', path('coded/source.wav'), '-e', 'u-law', path('coded/mulaw_64ch.wav'))
readable('coded/mulaw_64ch.wav', 0, 16, reference='s32', channels_and_rate=(64, 8000))
os.remove(path('coded/source.wav'))
patched(coded('ima_adpcm'), hostile('ima_adpcm_65ch'), b'fmt ', 2, '<H', 65)
unreadable(hostile('ima_adpcm_65ch'), 0)

# Every code of both G.711 laws.
for law, tag in (('mulaw', 7), ('alaw', 6)):
    write('coded/%s_every_code.wav' % law, wav([fmt(channels=1, rate=8000, bits=8, tag=tag), chunk(b'data', bytes(range(256)))]))
    readable('coded/%s_every_code.wav' % law, 0, 16, reference='s32')
for mono in monos:
    os.remove(path(mono))
    os.remove(path(mono + '.ms.wav'))

# Garbage and mislabelled files, for every type.
write('hostile/random.bin', noise(20000))
write('hostile/empty.bin', b'')
for type_code, extension in ((WAV, 'wav'), (AIFF, 'aiff'), (FLAC, 'flac'), (MP3, 'mp3'), (OGG, 'ogg')):
    for source in ('random.bin', 'empty.bin'):
        name = 'hostile/' + source.replace('.bin', '.' + extension)
        shutil.copy(path('hostile/' + source), path(name))
        unreadable(name, type_code)
for source in ('random.bin', 'empty.bin'):
    os.remove(path('hostile/' + source))
shutil.copy(path('wav/pcm16.wav'), path('hostile/wav_named.mp3'))
shutil.copy(path('flac/cd.flac'), path('hostile/flac_named.ogg'))
shutil.copy(path('mp3/mpeg1_cbr.mp3'), path('hostile/mp3_named.wav'))
unreadable('hostile/wav_named.mp3', MP3)
unreadable('hostile/flac_named.ogg', OGG)
unreadable('hostile/mp3_named.wav', WAV)
os.mkdir(path('hostile/folder.wav'))
unreadable('hostile/folder.wav', WAV)
os.mkfifo(path('hostile/fifo.wav'))
unreadable('hostile/fifo.wav', WAV)

# Malformed tags: the sound is read, the tags are lost ('tags': 'unreadable'), and nothing more is read
# or kept for a tag than the file holds.
def synchsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])


def id3_frame(frame_id, body, version=3, flags=0):
    return frame_id + (synchsafe(len(body)) if version == 4 else struct.pack('>I', len(body))) + bytes([0, flags]) + body


def id3_tag(frames, version=3, size=None):
    return b'ID3' + bytes([version, 0, 0]) + synchsafe(len(frames) if size is None else size) + frames


def with_chunk(source, name, extra, big_endian=False):
    """source with a chunk after its others, its RIFF or FORM size grown to hold it."""
    data = read(source) + extra
    write(name, data[:4] + struct.pack('>I' if big_endian else '<I', len(data) - 8) + data[8:])


def flac_with_block(source, name, block_type, body):
    """source with a metadata block after its STREAMINFO (the first 42 bytes with the marker)."""
    data = read(source)
    write(name, data[:42] + bytes([block_type]) + struct.pack('>I', len(body))[1:] + body + data[42:])


def lost_tags(name, source):
    same_as(name, source)
    entries[-1]['tags'] = 'unreadable'


for name, frame in (('txxx_no_terminator', id3_frame(b'TXXX', b'\0replaygain_track_gain')),
                    ('utf16_odd_bytes', id3_frame(b'TIT2', b'\1\xff\xfeA\0B')),
                    ('apic_mime_10k', id3_frame(b'APIC', b'\0' + b'a' * 10240 + b'\0\3\0\1\2')),
                    ('unsynchronised_cut', id3_frame(b'TIT2', b'\1\xff', 4, 0x02))):
    write('hostile/tags_%s.mp3' % name, id3_tag(frame, 4 if name.startswith('unsynchronised') else 3) + read('mp3/mpeg1_cbr.mp3'))
    lost_tags('hostile/tags_%s.mp3' % name, 'mp3/mpeg1_cbr.mp3')
write('hostile/tags_id3_256mb.mp3', id3_tag(id3_frame(b'TIT2', b'\0A'), size=0x0fffffff) + read('mp3/mpeg1_cbr.mp3'))
lost_tags('hostile/tags_id3_256mb.mp3', 'mp3/mpeg1_cbr.mp3')
with_chunk('wav/pcm16.wav', 'hostile/tags_id3_256mb.wav', chunk(b'id3 ', id3_tag(id3_frame(b'TIT2', b'\0A'), size=0x0fffffff)))
lost_tags('hostile/tags_id3_256mb.wav', 'wav/pcm16.wav')
with_chunk('wav/pcm16.wav', 'hostile/tags_info_overrun.wav', chunk(b'LIST', b'INFO' + b'INAM' + struct.pack('<I', 1000) + b'abc'))
lost_tags('hostile/tags_info_overrun.wav', 'wav/pcm16.wav')
with_chunk('aiff/pcm16.aiff', 'hostile/tags_id3_256mb.aiff', chunk(b'ID3 ', id3_tag(b'', size=0x0fffffff), True), True)
lost_tags('hostile/tags_id3_256mb.aiff', 'aiff/pcm16.aiff')
flac_with_block('flac/cd.flac', 'hostile/tags_picture_overrun.flac', 6,
                struct.pack('>II', 3, 9) + b'image/png' + struct.pack('>IIIIII', 0, 1, 1, 24, 0, 1000) + b'abc')
lost_tags('hostile/tags_picture_overrun.flac', 'flac/cd.flac')
flac_with_block('flac/cd.flac', 'hostile/tags_comment_count.flac', 4, struct.pack('<II', 0, 0xffffffff))
lost_tags('hostile/tags_comment_count.flac', 'flac/cd.flac')
run('vorbiscomment', '-a', '-t', 'METADATA_BLOCK_PICTURE=%%%not base64%%%', path('ogg/stereo.ogg'), path('hostile/tags_picture_not_base64.ogg'))
lost_tags('hostile/tags_picture_not_base64.ogg', 'ogg/stereo.ogg')

# A comment count of 2^32-1: libvorbis, which both the screen and the reader decode with, refuses the stream.
ogg = bytearray(read('ogg/stereo.ogg'))
comment = ogg.find(b'\3vorbis')
count = comment + 7 + 4 + struct.unpack('<I', ogg[comment + 7:comment + 11])[0]
ogg[count:count + 4] = b'\xff\xff\xff\xff'
page = ogg.rfind(b'OggS', 0, comment)
page_end = page + 27 + ogg[page + 26] + sum(ogg[page + 27:page + 27 + ogg[page + 26]])
ogg[page + 22:page + 26] = struct.pack('<I', ogg_crc(ogg[page:page_end]))
write('hostile/tags_comment_count.ogg', bytes(ogg))
unreadable('hostile/tags_comment_count.ogg', OGG)

# The containers the decoding helper reads, each whole and then truncated, garbled in its middle, and with
# its first size field claiming nearly 4 GB. Not in the manifest: what a damaged file gives depends on FFmpeg's
# concealment. The decoder tests read them all through the helper, which must leave the program alive.
tone('decoded/source.wav', seconds=1.5, options=('-b', '16'))
run('ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=64x64:rate=1', '-frames:v', '1', path('decoded/cover.png'))
TAGS = ('-metadata', 'title=Tagged', '-metadata', 'artist=Band', '-metadata', 'album=Album', '-metadata', 'track=3/12')
with open(path('decoded/cover.png'), 'rb') as f:
    cover = f.read()
# A FLAC picture block, as an Opus file's METADATA_BLOCK_PICTURE comment holds it in base 64.
picture_block = (struct.pack('>II', 3, 9) + b'image/png' + struct.pack('>IIIIII', 0, 64, 64, 24, 0, len(cover)) + cover)
TAGGED = {'tagged.m4a': ('-i', path('decoded/cover.png'), '-map', '0:a', '-map', '1', '-c:v', 'copy',
                         '-disposition:v', 'attached_pic', *TAGS, '-c:a', 'aac'),
          'tagged.opus': ('-metadata', 'METADATA_BLOCK_PICTURE=' + base64.b64encode(picture_block).decode(), *TAGS,
                          '-c:a', 'libopus'),
          'tagged.wma': (*TAGS, '-c:a', 'wmav2')}
for name, options in (*TAGGED.items(), ('aac.m4a', ('-c:a', 'aac')), ('alac.m4a', ('-c:a', 'alac')), ('opus.opus', ('-c:a', 'libopus')),
                      ('opus.ogg', ('-c:a', 'libopus')), ('flac.ogg', ('-c:a', 'flac')), ('vorbis.webm', ('-c:a', 'libvorbis')),
                      ('flac.mka', ('-c:a', 'flac')), ('wma.wma', ('-c:a', 'wmav2')), ('wavpack.wv', ('-c:a', 'wavpack')),
                      ('alac.caf', ('-c:a', 'alac')), ('adts.aac', ('-c:a', 'aac')), ('ac3.ac3', ('-c:a', 'ac3')),
                      ('aac.mp4', ('-c:a', 'aac')), ('aac.mov', ('-c:a', 'aac')), ('aac.3gp', ('-c:a', 'aac', '-ar', '16000')),
                      ('opus.mkv', ('-c:a', 'libopus'))):
    whole = 'decoded/valid_' + name
    ffmpeg('decoded/source.wav', whole, *options)
    data = read(whole)
    truncate(whole, 'decoded/truncated_' + name, 0.5)
    middle = len(data) // 2
    write('decoded/garbled_' + name, data[:middle] + noise(4096) + data[middle + 4096:])
    write('decoded/oversized_' + name, data[:4] + b'\xff\xff\xff\xf0' + data[8:] if name.endswith(('.m4a', '.mp4', '.mov', '.3gp', '.caf'))
          else data[:4] + b'\x01\xff\xff\xff\xff\xff\xff\xff' + data[12:])
os.remove(path('decoded/source.wav'))
os.remove(path('decoded/cover.png'))


def swell_atoms(data, names, extra):
    """An MP4 whose atoms along names, each inside the one before, all declare extra bytes more than they hold."""
    data, start = bytearray(data), 0
    for name in names:
        while struct.unpack('>4s', data[start + 4:start + 8])[0] != name:
            start += struct.unpack('>I', data[start:start + 4])[0]
        data[start:start + 4] = struct.pack('>I', struct.unpack('>I', data[start:start + 4])[0] + extra)
        # A meta atom's children follow its version and flags.
        start += 8 + (4 if name == b'meta' else 0)
    return bytes(data)


# A cover declared at 100 MB in a file of a few kilobytes: the helper still decodes the sound, within its bounds.
write('decoded/valid_covr_100mb.m4a', swell_atoms(read('decoded/valid_tagged.m4a'),
                                                  (b'moov', b'udta', b'meta', b'ilst', b'covr', b'data'), 100 << 20))

with open(path('manifest.json'), 'w') as f:
    json.dump(entries, f, indent=1)
