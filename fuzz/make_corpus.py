#!/usr/bin/env python3
"""Writes the seed corpus of differential_fuzzer into fuzz/corpus/.

Each seed is "<text A>\\n<text B>\\n<working form>" as differential_fuzzer.cpp
describes: texts may use "body*count" for repetition, and the working form is
a flags byte (bit 0: nonNegative), an int factor and int limbs, all
little-endian.  Run it again after changing the lists below.
"""
import os
import struct

INT_MIN, INT_MAX = -2**31, 2**31 - 1

def power(k):  # 10^k as literal text
    return "1" + "0" * k

def plus_one(k):
    return "1" + "0" * (k - 1) + "1"

CANDIDATE = 2305843008139952128

VALUES = [
    "0", "1", "-1", "999999999", "-999999999", "1000000000", "-1000000000",
    "999999998", "1000000001", "-1000000001",
    "9*18", "-9*18", "9*27", "9*36", "9*45", "-9*45", "9*369", "9*432", "9*441", "9*900",
    power(18), plus_one(18), power(27), power(36), plus_one(36), "-" + power(36),
    power(45), power(360), plus_one(360), power(369), "-" + power(369), power(432), plus_one(432), power(720), power(864), power(1998),
    str(CANDIDATE), str(CANDIDATE - 1), str(CANDIDATE + 1), str(-CANDIDATE),
    str(CANDIDATE * CANDIDATE),
    "-2147483648", "2147483647", "2147483648",
    str(2**64 - 1), str(2**64), str(-(2**64)), "17999999999999999999", "18000000000000000000",
    "-", "", "000000000000000000000123", "-0",
]

PARTNERS = ["1", "-1", "999999999", "1000000000", str(CANDIDATE), "9*45", "-2147483648",
            power(369), "9*18", "-" + power(18)]

# Dividend and divisor pairs whose long division needs the rare add-back
# step (the quotient limb estimate one too large after its refinement).
# Found by simulating the estimate of Knuth's algorithm D in base 10^9.
ADD_BACK = [
    ("576965981081441807166820834803391587921484955517464066",
     "692487287999999999700113703903565516853832589"),
    ("88433724858376295863957734259294426114075528847803904",
     "650045955999999999149000378000000000999999999"),
    ("118361277751850892000000001701218961",
     "606777893000000000578986789"),
    ("224537461606819529676418131695338484130456964000000000003632595",
     "693912369999999999999999999000000000"),
    ("185390496472842634203439671396747432477641909162827999067516079308783608623810506476403008482536707400776814423889526",
     "692487287109494177408835699000000000999999999000000000000000000000000000999999999700113703903565516853832589"),
    ("337712186410216230000000000601948925",
     "870785570000000000999999999"),
    ("502869441031451400159019575076118701815916729381555610",
     "661790934639927525000000000877676897"),
    ("635776655456665548000000000255040433000934710768376967374654512024462511512511131131782424777531420028189754673952895698969894",
     "985788612000000000173440936999999999774312853000000000000000000999999999335491024000000000296005248999999999"),
    ("843288512250640587095271240294148263033582368819063619481640255702992649720650201422620485079441014639167245345289021000000000695180122",
     "921992657191823320365151023999999999284389589999999999756418445390231882999999999000000000745817581999999999"),
    ("790008157597945790000000000793598484148246431391136963",
     "845778731000000000999999999371065666"),
]

# (nonNegative, factor, limbs)
WORKING = [
    (1, INT_MIN, []),
    (0, 2, [0, 0, 0]),
    (0, 3, [0]),
    (1, -1, [INT_MIN]),
    (0, INT_MAX, [INT_MAX, INT_MAX, INT_MAX]),
    (1, INT_MIN, [INT_MIN] * 6),
    (0, -7, [INT_MIN, INT_MAX] * 5),
    (1, 10, [-1, 1]),
    (0, 10, [1, -1]),
    (1, 1000000000, [1000000000]),
    (1, 999999999, [-1000000000, 1]),
    (0, 5, [999999999, 999999998]),
    (1, 5, [999999999, 999999999, 999999999]),
    (1, 5, [5, 0, 0, -1]),
    (0, 6, [-999999999] * 5 + [999999999]),
    (1, 2, [INT_MAX] + [999999999] * 7),
    (1, 2, [1, 0, 0, 0, 0, 0]),
    (0, 2, [0, 0, 0, 0, 0, 0, 0]),
    (1, 3, [-1] * 45),
    (1, 3, [999999999] * 44 + [-999999998]),
]

def working_bytes(flag, factor, limbs):
    return bytes([flag]) + struct.pack("<i", factor) + b"".join(struct.pack("<i", v) for v in limbs)

def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    seeds = []
    for i, value in enumerate(VALUES):
        partner = PARTNERS[i % len(PARTNERS)]
        seeds.append(f"{value}\n{partner}\n".encode())
        seeds.append(f"{partner}\n{value}\n".encode() + working_bytes(*WORKING[i % len(WORKING)]))
    for i, work in enumerate(WORKING):
        seeds.append(f"{VALUES[i]}\n{PARTNERS[i % len(PARTNERS)]}\n".encode() + working_bytes(*work))
    for i, (u, v) in enumerate(ADD_BACK):
        sign = "-" if i % 2 else ""
        seeds.append(f"{sign}{u}\n{v}\n".encode())
    # Plain texts, which the text constructor also reads as a whole.
    for value in ["123456789012345678901234567890", "-1000000000000000000", " 12", "+5", "1-2", "\x00" * 9 + "7"]:
        seeds.append(value.encode())
    for i, seed in enumerate(seeds):
        with open(os.path.join(out, f"seed-{i:03d}"), "wb") as f:
            f.write(seed)
    print(f"wrote {len(seeds)} seeds to {out}")

if __name__ == "__main__":
    main()
