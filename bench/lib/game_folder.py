"""Writes the "game folder" of the folder-copy benchmarks: what a console's game folder is
like, many small files in nested folders and a few large ones.

    /usr/bin/python3 game_folder.py DIR [--small N] [--big N] [--big-mib MIB]

Defaults: 2,000 small files of 1 to 256 KiB (sizes spread evenly, about 250 MiB together) in
folders two levels deep, 20 to a folder, plus four files of 200 MiB in data/; about 1.05 GiB.
The same arguments always give the same names, sizes and bytes. The bytes are random-looking
(slices of one seeded block) so that neither a sparse file nor compression makes a copy
cheaper than a real one; DIR must not exist yet. Prints the number of files and bytes.
"""

import argparse
import os
import random

KIB = 1024
MIB = 1024 * KIB
BLOCK = 4 * MIB


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--small", type=int, default=2000)
    parser.add_argument("--big", type=int, default=4)
    parser.add_argument("--big-mib", type=int, default=200)
    args = parser.parse_args()

    rng = random.Random(20261222)
    block = rng.randbytes(BLOCK)
    os.makedirs(args.dir)
    offset = 0
    total = 0

    def write(path, size):
        nonlocal offset, total
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            left = size
            while left:
                start = offset % BLOCK
                piece = block[start:start + min(left, BLOCK - start)]
                out.write(piece)
                left -= len(piece)
                offset += len(piece) + 4099  # no two files share their bytes at one offset
        total += size

    for i in range(args.small):
        folder = os.path.join(args.dir, "media", "set%02d" % (i // 200), "part%02d" % (i // 20 % 10))
        write(os.path.join(folder, "item%04d.dat" % i), rng.randint(1 * KIB, 256 * KIB))
    for i in range(args.big):
        write(os.path.join(args.dir, "data", "pack%d.big" % i), args.big_mib * MIB)
    print("%d files, %.0f MiB" % (args.small + args.big, total / MIB))


if __name__ == "__main__":
    main()
