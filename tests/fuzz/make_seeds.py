#!/usr/bin/env python3
"""Writes the seed corpus of the plugMain fuzz target into corpus/.

Each call is [code][instance][arguments], as PlugMainFuzzer.cpp reads them. Instance byte 0 is
the null id, 1 the first live instance. Size and float arguments are indices into the target's
tables of special values (see Reader::Size and Reader::Float)."""
import os

INIT, DEINIT, SET_PARAM, GET_PARAM, DISPLAY = 34, 2, 8, 9, 7
PROCESS, INSTANTIATE, DEINSTANTIATE, SET_TIME, RESIZE = 17, 18, 19, 20, 23
BEAT, HOSTINFO, ELEMENT_VALUE, EVENTS, GROUP = 38, 39, 37, 46, 50

# Reader::Size indices
S0, S1, S16, S48, S64, S16385, S7FFF, S8000, SFFFF = 0, 1, 5, 8, 9, 13, 16, 17, 18
# Reader::Float indices
NAN, INF, NINF, DENORM, MAXF, ZERO, HALF = 0, 1, 2, 3, 5, 7, 10


def instantiate(w=S64, h=S48):
    return [INSTANTIATE, 0, 0, 0, w, h]


def frame(inst=1, textures=(0,)):
    return [PROCESS, inst, len(textures)] + list(textures)


def set_float(index, float_pick, inst=1):
    return [SET_PARAM, inst, index, 0, float_pick]


seeds = {
    "lifecycle": [INIT, 0, 0] + instantiate() + frame() * 3 + set_float(2, HALF) + frame() +
                 [GET_PARAM, 1, 2, DISPLAY, 1, 2, DEINSTANTIATE, 1, 0, DEINIT, 0, 0],
    "sizes": instantiate() + [RESIZE, 1, 0, 0, S8000, S48] + frame() + [RESIZE, 1, 0, 0, S0, S7FFF] + frame() +
             [RESIZE, 1, 0, 0, S16385, S16] + frame() + [RESIZE, 1, 0, 0, S0, S0] +
             frame(textures=(0x10, S16385, S1, SFFFF, S1)) + [RESIZE, 1, 0, 0, S64, S48] + frame(),
    "values": instantiate() + set_float(0, NAN) + set_float(1, INF) + set_float(3, NINF) + set_float(4, DENORM) +
              set_float(21, MAXF) + set_float(16, HALF) + frame() + [BEAT, 1, NAN, INF] + [SET_TIME, 1, 0] +
              [SET_PARAM, 1, 5, 1, 3, 0x41, 0x42, 0x43] + [ELEMENT_VALUE, 1, 0, 2, NAN] + frame() +
              [EVENTS, 1, 4, 1, GROUP, 0, 3, 20, HOSTINFO, 1, 2, 0x61, 0x62, 0, 1],
    "inputs": instantiate() + frame(textures=()) + frame(textures=(0, 1)) + frame(textures=(0x60,)) +
              frame(textures=(0x20,)) + frame(textures=(2,)) + instantiate(S16, S16) + frame(2) + frame(1) +
              [DEINSTANTIATE, 1, 0] + frame(1) + instantiate(S0, S0) + frame(2, textures=(1,)),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(bytes(data))
