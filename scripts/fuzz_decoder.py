#!/usr/bin/env python3
"""Mutates the decoding helper's seeds and decodes each as the engine does: one
`qen-decoder serve`, confined as the engine runs it, asked for each file on its
socket, the output read through a ring of shared memory. It looks for what the
helper must never do: die of a signal other than its CPU limit, stop on a
system call its confinement forbids, hang, break the protocol, or lose its
server.

    fuzz_decoder.py HELPER SEEDS_FOLDER FOUND_FOLDER [seconds]

FFmpeg's libraries are not instrumented, so no coverage guides the mutations:
this finds crashes, aborts, forbidden calls and hangs, not the silent faults a
sanitizer would. Each input that shows one is saved in FOUND_FOLDER, named after
the way it ended; at the end the number of inputs of each kind is printed.
"""

import collections
import fcntl
import mmap
import os
import random
import select
import signal
import socket
import struct
import subprocess
import sys
import time

# The protocol (protocol/SoundRing.h, protocol/Notice.h, protocol/StreamHeader.h, protocol/TagBlock.h).
RING_BYTES = 1 << 20
COUNT = struct.Struct('=Q')                 # a count of bytes, the machine's order
NOTICE = struct.Struct('=Iiq112s')          # kind, status, frames, reason
NOTICE_ENDED, NOTICE_STOPPED = 1, 2
HEADER_FIXED = struct.Struct('<8sIIIIq')    # magic, rate, channels, format, depth, frames
MAX_NAME_BYTES = 63
# The tag block after the names (protocol/TagBlock.h): its flag in the sample
# format, its length, its entries' kinds and the bounds the helper keeps.
TAG_FLAG = 0x10000
TAG_TEXT, TAG_PICTURE = 1, 2
MAX_TEXT_BYTES, MAX_PICTURE_BYTES, MAX_BLOCK_BYTES = 64 * 1024, (1 << 24) - 1, 20 * 1024 * 1024
MAX_FRAMES = 768000 * 60 * 60 * 24          # what the engine's reader accepts

# The helper's exit statuses besides 0 and usage (protocol/ExitStatus.h); 68 is
# the one a child stopped by its system-call filter exits with.
UNREADABLE, NO_SOUND, DAMAGED, FORBIDDEN_CALL = 65, 66, 67, 68

# A child that sends nothing for this long hangs (the engine waits 60 s); one
# still decoding a file of at most 4 MB after the longer time hangs as well.
STALL_SECONDS = 30
DECODE_SECONDS = 120

# How long the server may take to say how a child ended once it was told to
# kill it; a server that says nothing by then is killed and started again.
ANSWER_SECONDS = 10

# The kinds of end, in the order they are printed; those below the line are
# findings, whose inputs are kept.
OUTCOMES = ('decoded whole', 'failed as damaged', 'refused as unreadable', 'no sound',
            'killed by CPU limit')
FINDINGS = ('stopped on a forbidden call', 'crashed', 'hang', 'broke the protocol',
            'other exit status', 'server died')


class Violation(Exception):
    """What the engine would take for a broken helper: its output is dropped."""


class Hang(Exception):
    """A decode that stalled or ran too long."""


class Server:
    """`qen-decoder serve` on one end of a socket pair, as the engine's
    DecoderService starts it: its standard error goes nowhere, and it is started
    again when it has died.
    """

    def __init__(self, program):
        self.program = program
        self.process = None
        self.requests = None
        self.killed = False

    def start(self):
        ours, its = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)

        with its:
            self.process = subprocess.Popen([self.program, 'serve'], stdin=its, stdout=its,
                                            stderr=subprocess.DEVNULL)

        self.requests = ours
        self.killed = False

    def ask(self, source, channel, end, ring):
        """Sends one request (no frames counted before); a server that has gone
        away is replaced once, as the engine does.
        """
        for _ in range(2):
            if self.process is None:
                self.start()

            try:
                socket.send_fds(self.requests, [struct.pack('=q', -1)], [source, channel, end, ring],
                                socket.MSG_NOSIGNAL)
                return
            except (BrokenPipeError, ConnectionResetError):
                self.stop()

        raise OSError('the helper\'s server takes no requests')

    def kill(self):
        """Ends a server that stopped answering: not a death of its own."""
        self.process.kill()
        self.process.wait()
        self.killed = True

    def await_end(self):
        """Waits for a server that dropped a request, as only a dying one does."""
        try:
            self.process.wait(ANSWER_SECONDS)
        except subprocess.TimeoutExpired:
            self.kill()

    def stop(self):
        """Closes its socket, which ends it and its children, and waits for it."""
        if self.process is not None:
            self.requests.close()
            self.process.wait()
            self.process = None

    def death(self):
        """How the server ended, if it ended by itself since it was started."""
        if self.process is None or self.process.poll() is None or self.killed:
            return None

        status = self.process.returncode
        return signal.Signals(-status).name if status < 0 else 'exit status %d' % status

    def confinement(self):
        """The server's NoNewPrivs and Seccomp lines, which its children inherit."""
        with open('/proc/%d/status' % self.process.pid) as status:
            return ', '.join(line.strip().replace(':\t', ' ') for line in status
                             if line.startswith(('NoNewPrivs:', 'Seccomp:')))


class Output:
    """A decode's output as the engine's RingInput reads it: every count checked
    against the ring and against what came before, the header checked as the
    engine's DecodedStream checks it, and the bytes after it counted.
    """

    def __init__(self, channel, ring):
        self.channel = channel
        self.ring = ring
        self.written = 0        # what the child said it wrote, all of it read at once
        self.released = 0       # what we told it it may write over
        self.head = b''         # the start of the output, while the header is incomplete
        self.header = None      # (frames, channels, size in bytes) once it is whole
        self.notice = None

    def read_all(self, started):
        """Reads until the child closes its end of the channel."""
        while True:
            # Everything said so far is read: the child may be waiting for room.
            self.release()
            remaining = DECODE_SECONDS - (time.monotonic() - started)

            if remaining <= 0:
                raise Hang('still decoding after %d s' % DECODE_SECONDS)

            if not select.select([self.channel], [], [], min(STALL_SECONDS, remaining))[0]:
                if STALL_SECONDS <= remaining:
                    raise Hang('nothing sent for %d s' % STALL_SECONDS)

                continue

            try:
                message, _, flags, _ = self.channel.recvmsg(NOTICE.size)
            except ConnectionResetError:
                # A child that ended with one of our counts unread resets the
                # socket; what it sent before still follows.
                continue

            if not message:
                return

            if flags & socket.MSG_TRUNC:
                raise Violation('a message longer than a notice on the channel')

            if len(message) == COUNT.size:
                self.take_count(COUNT.unpack(message)[0])
            elif len(message) == NOTICE.size and self.notice is None:
                self.notice = NOTICE.unpack(message)
            else:
                raise Violation('a message of %d bytes on the channel' % len(message))

    def take_count(self, count):
        if count < self.written:
            raise Violation('its count went back from %d to %d' % (self.written, count))

        if count - self.written > RING_BYTES:
            raise Violation('a count %d beyond what the ring holds' % count)

        if self.header is None:
            self.head += self.ring_bytes(len(self.head), count)
            self.header = parse_header(self.head)

        self.written = count

        if self.header is not None and self.written > self.expected_bytes():
            raise Violation('%d bytes written where the header says %d' % (self.written, self.expected_bytes()))

    def ring_bytes(self, start, end):
        """The output from start to end, where the ring holds it: a header with
        its tags may go round the ring many times.
        """
        pieces = []

        while start < end:
            offset = start % RING_BYTES
            piece = min(end - start, RING_BYTES - offset)
            pieces.append(self.ring[offset:offset + piece])
            start += piece

        return b''.join(pieces)

    def release(self):
        # Never waits, as the engine never does: a later count says it again.
        if self.written > self.released:
            try:
                self.channel.send(COUNT.pack(self.written), socket.MSG_DONTWAIT | socket.MSG_NOSIGNAL)
                self.released = self.written
            except OSError:
                pass

    def expected_bytes(self):
        frames, channels, size = self.header
        return size + frames * channels * 4

    def check_whole(self):
        """Whether an ended sound is whole: its header and every frame it promised."""
        if self.header is None:
            raise Violation('the sound ended without a whole header')

        if self.written != self.expected_bytes() or self.notice[2] != self.header[0]:
            raise Violation('the sound ended at %d bytes and %d frames where the header says %d bytes, %d frames'
                            % (self.written, self.notice[2], self.expected_bytes(), self.header[0]))


def parse_header(data):
    """(frames, channels, size) of the header data starts with, None while it
    is incomplete, its tag block checked once it is whole. Any magic of 8
    bytes starting "qendec" is taken, so that a new version of the header
    needs no change here.
    """
    if len(data) < HEADER_FIXED.size:
        return None

    magic, rate, channels, sample_format, depth, frames = HEADER_FIXED.unpack_from(data)
    checks = ((magic.startswith(b'qendec'), 'magic %r' % magic),
              (1000 <= rate <= 768000, 'sample rate %d' % rate),
              (channels in (1, 2), '%d channels' % channels),
              (sample_format & ~TAG_FLAG in (1, 2), 'sample format %d' % sample_format),
              (8 <= depth <= 32, 'depth %d' % depth),
              (0 <= frames <= MAX_FRAMES, '%d frames' % frames))

    for sane, field in checks:
        if not sane:
            raise Violation('the header says ' + field)

    # The codec's and the container's names, each a length byte and its bytes.
    size = HEADER_FIXED.size

    for _ in range(2):
        if len(data) <= size:
            return None

        if data[size] > MAX_NAME_BYTES:
            raise Violation('a name of %d bytes in the header' % data[size])

        size += 1 + data[size]

    if sample_format & TAG_FLAG:
        if len(data) < size + 4:
            return None

        length = struct.unpack_from('<I', data, size)[0]

        if length > MAX_BLOCK_BYTES:
            raise Violation('a tag block of %d bytes' % length)

        size += 4 + length

        if len(data) < size:
            return None

        check_tags(data[size - length:size])

    return (frames, channels, size) if len(data) >= size else None


def check_tags(block):
    """Raises a Violation where the tag block breaks its layout or bounds, as
    the engine's DecodedTags would find.
    """
    position = 0

    while position < len(block):
        kind = block[position]
        position += 2 if kind == TAG_PICTURE else 1

        if kind not in (TAG_TEXT, TAG_PICTURE) or position >= len(block):
            raise Violation('a tag entry of kind %d' % kind)

        position += 1 + block[position]

        if position + 4 > len(block):
            raise Violation('a tag entry cut short')

        length = struct.unpack_from('<I', block, position)[0]
        position += 4 + length

        if length > (MAX_PICTURE_BYTES if kind == TAG_PICTURE else MAX_TEXT_BYTES) or position > len(block):
            raise Violation('a tag value of %d bytes' % length)


def make_ring():
    """The shared memory of one decode, sealed at its size as the engine seals it."""
    ring = os.memfd_create('qen-decoder-ring', os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
    os.ftruncate(ring, RING_BYTES)
    fcntl.fcntl(ring, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SEAL)
    return ring


def await_status(end, seconds):
    """The child's wait status as the server sends it; None if the server
    closed the socket without one, 'late' if it said nothing in time.
    """
    if not select.select([end], [], [], seconds)[0]:
        return 'late'

    try:
        status = end.recv(4)
    except ConnectionResetError:
        return None

    return struct.unpack('=i', status)[0] if len(status) == 4 else None


def decode(server, path):
    """Decodes the file at path through the server; (kind of end, what it said)."""
    channel, channel_child = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    end, end_child = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    ring = make_ring()

    # The child holds what it was sent: our copies would keep its sockets open.
    with open(path, 'rb') as source, channel_child, end_child:
        server.ask(source.fileno(), channel_child.fileno(), end_child.fileno(), ring)

    with channel, end, mmap.mmap(ring, RING_BYTES, mmap.MAP_SHARED, mmap.PROT_READ) as mapped:
        os.close(ring)
        output = Output(channel, mapped)
        problem = None

        try:
            output.read_all(time.monotonic())
            status = await_status(end, STALL_SECONDS)

            if status == 'late':
                raise Hang('its output closed, but it did not end')
        except (Hang, Violation) as stopped:
            # The engine abandons such a decode: the server kills the child.
            problem = stopped
            channel.close()
            end.shutdown(socket.SHUT_WR)
            status = await_status(end, ANSWER_SECONDS)

            if status == 'late':
                server.kill()

        return classify(output, status, problem)


def classify(output, status, problem):
    """The kind of end of a decode and what it said, from its output, the wait
    status the server sent (None for none) and the problem that ended it early.
    """
    if isinstance(problem, Hang):
        return 'hang', str(problem)

    if problem is not None:
        return 'broke the protocol', str(problem)

    if status is None:
        return 'server died', 'the server closed the request without a status'

    if os.WIFSIGNALED(status):
        stop = signal.Signals(os.WTERMSIG(status))

        if stop == signal.SIGXCPU:
            return 'killed by CPU limit', ''

        # A system-call filter that kills rather than traps ends with SIGSYS.
        return ('stopped on a forbidden call' if stop == signal.SIGSYS else 'crashed'), stop.name

    code = os.WEXITSTATUS(status)
    stopped = output.notice is not None and output.notice[0] == NOTICE_STOPPED
    reason = output.notice[3].split(b'\0')[0].decode(errors='replace') if stopped else ''

    if code == FORBIDDEN_CALL or (stopped and output.notice[1] == FORBIDDEN_CALL):
        return 'stopped on a forbidden call', reason or 'exit status %d, no reason sent' % code

    # The engine takes a sound said to have ended as a success, however the child exits.
    if output.notice is not None and output.notice[0] == NOTICE_ENDED:
        try:
            output.check_whole()
        except Violation as broken:
            return 'broke the protocol', str(broken)

        return 'decoded whole', ''

    if code == 0:
        return 'broke the protocol', 'it exited 0 without saying its sound ended'

    known = {DAMAGED: 'failed as damaged', UNREADABLE: 'refused as unreadable', NO_SOUND: 'no sound'}
    return known.get(code, 'other exit status'), reason or 'exit status %d' % code


def mutate(data, seeds, rng):
    """data changed in one to eight places, some with pieces of other seeds."""
    data = bytearray(data)

    for _ in range(rng.randint(1, 8)):
        kind = rng.randrange(5)
        at = rng.randrange(len(data)) if data else 0

        if kind == 0 and data:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 1 and data:
            data[at] = rng.choice((0, 0xff, 0x7f, 0x80, rng.randrange(256)))
        elif kind == 2:
            width = rng.choice((2, 4, 8))
            data[at:at + width] = rng.choice((b'\xff', b'\x00', b'\x7f')) * width
        elif kind == 3:
            del data[at:at + rng.randint(1, 4096)]
        else:
            other = rng.choice(seeds)
            start = rng.randrange(len(other))
            data[at:at] = other[start:start + rng.randint(1, 4096)]

    return bytes(data)


def main():
    helper, seeds_folder, found_folder = sys.argv[1:4]
    seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 600
    rng = random.Random(int(os.environ.get('SEED', '1')))

    seeds = [open(os.path.join(seeds_folder, name), 'rb').read() for name in sorted(os.listdir(seeds_folder))]
    seeds = [seed for seed in seeds if 0 < len(seed) <= 4 << 20]
    os.makedirs(found_folder, exist_ok=True)

    server = Server(helper)
    confinement = None
    runs = 0
    ends = collections.Counter()
    path = os.path.join(found_folder, 'current')
    deadline = time.time() + seconds

    while time.time() < deadline:
        # The input is on disk before the decode, so that it survives whatever happens.
        with open(path, 'wb') as f:
            f.write(mutate(rng.choice(seeds), seeds, rng))

        runs += 1
        kind, detail = decode(server, path)

        # Read once the server has taken a request, by when it has confined itself.
        if confinement is None and server.process.poll() is None:
            confinement = server.confinement()

        # A server that died of its own accord is a finding of its own; either
        # way the next request starts a new one.
        if kind == 'server died':
            server.await_end()

        died = server.death()

        if died is not None:
            kind, detail = 'server died', died

        if server.process.poll() is not None:
            server.stop()

        ends[kind] += 1

        if kind in FINDINGS:
            name = '%s-%d' % (kind.replace(' ', '-'), runs)
            os.replace(path, os.path.join(found_folder, name))
            print('input %d %s: %s (kept as %s)' % (runs, kind, detail, name), flush=True)

    if os.path.exists(path):
        os.remove(path)

    server.stop()
    findings = sum(ends[kind] for kind in FINDINGS)
    print('%d inputs in %d s through `%s serve` (%s): %d findings' % (runs, seconds, helper, confinement, findings))

    for kind in OUTCOMES + FINDINGS:
        print('  %-28s %d' % (kind, ends[kind]))

    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
