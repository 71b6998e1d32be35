#!/usr/bin/env python3
"""Writes the fuzzer's seed inputs into tests/fuzz/corpus/.

Each seed is a short, readable call script in the byte form CallSequence
reads: per call a code byte, an instance choice (0 = null, 1 = a live
instance followed by its index byte), a byte that is not 0 mod 16 (the record
is present), then the record's bytes.
"""
import os

LIVE0 = [1, 0]      # the first live instance of the input
NULL = [0]          # no instance
PRESENT = [1]       # the record is there


def instantiate(width_byte, height_byte):
    # x and y 0; sides 1 + byte % 64, or [192, k] for the k-th edge value.
    return [18] + NULL + PRESENT + [1, 1] + width_byte + height_byte


def draw(handle_mode=0, count_byte=0, list_mode=1):
    # One record of the real input texture, sides unchanged; count byte 5
    # means no inputs and list mode 0 a null list, and then no entry follows.
    call = [17] + LIVE0 + PRESENT + [1, count_byte, list_mode]
    if count_byte != 5 and list_mode != 0:
        call += [1, handle_mode, 1]
    return call


SEEDS = {
    "frames-and-parameters": [
        instantiate([47], [31]),
        [20] + LIVE0 + PRESENT + [6],           # host time 0.1 s
        draw(),
        [8] + LIVE0 + PRESENT + [0, 1, 3],      # Dot_Size 0.5
        [38] + LIVE0 + PRESENT + [10, 3],       # 100 bpm, phase 0.5
        [20] + LIVE0 + PRESENT + [12],
        draw(),
        [51] + LIVE0 + PRESENT + [0, 5, 1],     # display name into 5 bytes
        [7] + LIVE0 + PRESENT + [3],
        [9] + LIVE0 + PRESENT + [3],
        [19] + LIVE0 + PRESENT + [0],
    ],
    "global-queries": [
        [0] + NULL + PRESENT + [0],
        [34] + NULL + PRESENT + [0],
        [4] + NULL + PRESENT + [0],
        [5] + NULL + PRESENT + [2],
        [6] + NULL + PRESENT + [2],
        [15] + NULL + PRESENT + [21],
        [31] + NULL + PRESENT + [21],
        [35] + NULL + PRESENT + [21, 1],
        [36] + NULL + PRESENT + [21, 3],
        [41] + NULL + PRESENT + [4] + [0] * 8,
        [10] + NULL + PRESENT + [2],
        [13] + NULL + PRESENT + [0],
        [2] + NULL + PRESENT + [0],
        [2] + NULL + PRESENT + [0],
        [5] + NULL + PRESENT + [22],
    ],
    "real-host-orders": [
        [33] + NULL + PRESENT + [0],            # short name while scanning
        [45] + NULL + PRESENT + [3],            # visibility with no instance
        [39] + NULL + PRESENT + [1, 4, 72, 111, 115, 116, 1, 1, 49],  # "Host" "1"
        [40] + NULL + PRESENT + [7],            # 44100.0 as float bits
        [38] + NULL + PRESENT + [10, 3],        # tempo with no instance
        instantiate([47], [31]),
        [23] + LIVE0 + PRESENT + [1, 1, 47, 31],   # the same viewport again
        [51] + LIVE0 + PRESENT + [0, 20, 1],    # display name into 20 bytes
        [45] + LIVE0 + PRESENT + [0],
        [50] + LIVE0 + PRESENT + [0, 20, 1],    # group, same record
        [47] + NULL + PRESENT + [15],
        [21] + LIVE0 + PRESENT + [0],
        [39] + LIVE0 + PRESENT + [1, 4, 72, 111, 115, 116, 1, 1, 49],
        [8] + LIVE0 + PRESENT + [0, 1, 3],
        [38] + LIVE0 + PRESENT + [10, 3],
        [20] + LIVE0 + PRESENT + [6],
        draw(),
        [46] + LIVE0 + PRESENT + [0] * 256,     # the host's 16 events
        [22] + LIVE0 + PRESENT + [0],
        [2] + LIVE0 + PRESENT + [0],            # deinitialise with the instance
        [19] + LIVE0 + PRESENT + [0],
    ],
    "hostile-sizes-and-records": [
        instantiate([192, 0], [47]),            # 0 wide
        instantiate([0], [192, 17]),            # 1 x 4294967295
        instantiate([15], [15]),
        [23] + LIVE0 + PRESENT + [1, 1, 192, 8, 192, 8],   # resize to 4096 x 4096
        draw(),
        [23] + LIVE0 + PRESENT + [1, 1, 192, 0, 0],        # resize to 0 x 1
        draw(),
        draw(handle_mode=5),                    # handle 0
        draw(handle_mode=6),                    # a name never made
        draw(count_byte=5),                     # no inputs
        draw(list_mode=0),                      # null list
        [8] + [7] + [0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0] + PRESENT + [0, 1, 19],
        [8] + LIVE0 + PRESENT + [0, 1, 19],     # NaN
        [8] + LIVE0 + PRESENT + [14, 1, 17],    # +inf
        [20] + LIVE0 + [0],                     # null time record
        [51] + LIVE0 + PRESENT + [13, 0, 0],    # 0 bytes, null address
        [19] + LIVE0 + PRESENT + [0],
        [19] + [5, 0] + PRESENT + [0],          # the deleted one again
    ],
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, calls in SEEDS.items():
        data = bytes(b for call in calls for b in call)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
