# figure_kind.py FILE
#
# Walks a PNG's chunks by their lengths through IEND, or a GIF's blocks by
# their sizes through its trailer, and prints "png", or "gif FRAMES" with the
# number of images; exits 1 for anything else, or a file cut short.
import struct
import sys


def png_kind(data):
    at, kinds = 8, []
    while at < len(data):
        length, = struct.unpack('>I', data[at:at + 4])
        kinds.append(data[at + 4:at + 8])
        at += 12 + length
    assert kinds[0] == b'IHDR' and kinds[-1] == b'IEND' and at == len(data)
    return 'png'


def gif_kind(data):
    def table(flags):
        return 3 << ((flags & 7) + 1) if flags & 0x80 else 0

    def past_sub_blocks(at):
        while data[at]:
            at += 1 + data[at]
        return at + 1

    at, frames = 13 + table(data[10]), 0
    while data[at] != 0x3b:
        if data[at] == 0x21:
            at = past_sub_blocks(at + 2)
        else:
            assert data[at] == 0x2c
            at = past_sub_blocks(at + 11 + table(data[at + 9]))
            frames += 1
    assert at == len(data) - 1 and frames > 0
    return 'gif %d' % frames


try:
    data = open(sys.argv[1], 'rb').read()
    if data[:8] == b'\x89PNG\r\n\x1a\n':
        print(png_kind(data))
    elif data[:6] in (b'GIF87a', b'GIF89a'):
        print(gif_kind(data))
    else:
        sys.exit(1)
except (AssertionError, IndexError, struct.error):
    sys.exit(1)
