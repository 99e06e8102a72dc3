#!/usr/bin/env python3
"""Mutates the decoding helper's seeds and runs each through qen-decoder as the
engine runs it (the file as standard input, the helper's own limits), looking
for what the helper must never do: die of a signal other than its CPU limit, or
hang past the time a decode of such a small file can take.

    fuzz_decoder.py HELPER SEEDS_FOLDER FOUND_FOLDER [seconds]

FFmpeg's libraries are not instrumented, so no coverage guides the mutations:
this finds crashes, aborts and hangs, not the silent faults a sanitizer would.
Whatever it finds is saved in FOUND_FOLDER with the way it ended.
"""

import os
import random
import signal
import subprocess
import sys
import time

helper, seeds_folder, found_folder = sys.argv[1:4]
seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 600
hang_seconds = 20
rng = random.Random(int(os.environ.get('SEED', '1')))

seeds = [open(os.path.join(seeds_folder, name), 'rb').read() for name in sorted(os.listdir(seeds_folder))]
seeds = [seed for seed in seeds if 0 < len(seed) <= 4 << 20]
os.makedirs(found_folder, exist_ok=True)


def mutate(data):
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


runs = crashes = hangs = 0
ends = {}
deadline = time.time() + seconds

while time.time() < deadline:
    data = mutate(rng.choice(seeds))
    path = os.path.join(found_folder, 'current')

    with open(path, 'wb') as f:
        f.write(data)

    with open(path, 'rb') as source:
        try:
            status = subprocess.run([helper, 'decode'], stdin=source, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=hang_seconds).returncode
        except subprocess.TimeoutExpired:
            status = 'hang'

    runs += 1
    ends[status] = ends.get(status, 0) + 1

    if status == 'hang' or (isinstance(status, int) and status < 0 and -status != signal.SIGXCPU):
        crashes += status != 'hang'
        hangs += status == 'hang'
        name = '%s-%d' % ('hang' if status == 'hang' else signal.Signals(-status).name, runs)
        os.replace(path, os.path.join(found_folder, name))

os.remove(os.path.join(found_folder, 'current')) if os.path.exists(os.path.join(found_folder, 'current')) else None
print('%d runs in %d s: %d crashes, %d hangs; exit statuses %s' % (runs, seconds, crashes, hangs, dict(sorted(ends.items(), key=str))))
sys.exit(1 if crashes or hangs else 0)
