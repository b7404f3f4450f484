#!/usr/bin/env python3
"""Writes the factory presets under presets/Factory from the table below.

Values are given as plain parameter values; the files store normalised ones,
exactly as the plug-in writes them when it saves a preset."""
import os
import struct

# id: (start, end, skew, default) for floats; ints and bools are 0..1.
PARAMS = [
    ("attackTime", 0, 1, 1, 0.5),
    ("releaseTime", 0, 1, 1, 0.5),
    ("transientShaperSpeedParam", 0, 1, 1, 0.5),
    ("transientShaperCharacterParam", 0, 3, 1, 1),
    ("extSideChainParam", 0, 1, 1, 0),
    ("boostFreqParam", 60, 12000, 0.2, 12000),
    ("boostAmountParam", -24, 24, 1, 0.25),
    ("driveParam", 0, 1, 0.7, 0.001),
    ("driveModAmountParam", 0, 1, 1, 0.5),
    ("x2", 0, 1, 1, 0),
    ("driveModelParam", 0, 1, 1, 0),
    ("driveFilterCutParam", 30, 20000, 0.25, 20000),
    ("driveFilterResParam", 0.01, 1, 1, 0.01),
    ("driveFilterMixParam", 0, 1, 1, 0.5),
    ("bypassDriveParam", 0, 1, 1, 0),
    ("morphParam", 0, 1, 1, 0),
    ("morphModAmountParam", 0, 1, 1, 0.5),
    ("enablePuncher2Param", 0, 1, 1, 0),
    ("biasParam", 0, 1, 1, 0),
    ("biasModAmountParam", 0, 1, 1, 0.5),
    ("toneFilterCutParam", 30, 20000, 0.25, 20000),
    ("toneFilterCutModParam", 0, 1, 1, 0.5),
    ("toneFilterResParam", 0.01, 1, 1, 0.01),
    ("toneFilterMixParam", 0, 1, 1, 0.5),
    ("toneFilterOnOffParam", 0, 1, 1, 0),
    ("feedbackParam", 0, 1, 1, 0),
    ("mixParam", 0, 1, 1, 0.8),
    ("volumeParam", 0, 1, 1, 1),
    ("playbackQParam", 0, 1, 1, 0),
    ("renderQParam", 0, 1, 1, 0),
]

TUBE, TRANSISTOR = 1, 0

# Levels measured on -6 dBFS drums and a 220 Hz sine: the output stays near the
# input's loudness with its peaks well below full scale. Every preset renders
# offline at 4x like it plays: the 8x path is about 6 dB quieter.
PRESETS = {
    "Tube/Tube Warmth_2": dict(driveModelParam=TUBE, driveParam=0.45, biasParam=0.1, attackTime=0.6,
                               boostFreqParam=2500, boostAmountParam=2, mixParam=0.8, volumeParam=0.9),
    "Tube/Tube Crunch": dict(driveModelParam=TUBE, driveParam=0.6, biasParam=0.25, morphParam=0.3,
                             attackTime=0.7, driveModAmountParam=0.65, volumeParam=0.75),
    "Tube/Tube Glue": dict(driveModelParam=TUBE, driveParam=0.25, mixParam=0.5, attackTime=0.45,
                           releaseTime=0.55, volumeParam=1.0),
    "Tube/Tube Dark Pump": dict(driveModelParam=TUBE, driveParam=0.5, attackTime=0.8, releaseTime=0.35,
                                toneFilterOnOffParam=1, toneFilterCutParam=2500, toneFilterCutModParam=0.75,
                                toneFilterResParam=0.3, toneFilterMixParam=1, volumeParam=0.7),
    "Transistor/Transistor Edge": dict(driveModelParam=TRANSISTOR, driveParam=0.5, morphParam=0.2,
                                       attackTime=0.65, volumeParam=0.8),
    "Transistor/Fold Drums": dict(driveModelParam=TRANSISTOR, driveParam=0.6, morphParam=0.7,
                                  morphModAmountParam=0.7, attackTime=0.75, mixParam=0.7, volumeParam=0.75),
    "Transistor/Alt Fuzz": dict(driveModelParam=TRANSISTOR, enablePuncher2Param=1, driveParam=0.5,
                                morphParam=0.25, biasParam=0.2, mixParam=0.7, volumeParam=0.6),
    "Transistor/Filtered x2": dict(driveModelParam=TRANSISTOR, x2=1, driveParam=0.45, driveFilterCutParam=3000,
                                   driveFilterResParam=0.4, driveFilterMixParam=0.7, volumeParam=0.55),
}


def as_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def normalise(start, end, skew, value):
    proportion = (min(max(value, start), end) - start) / (end - start)
    return proportion ** skew if skew != 1 else proportion


def juce_double_text(x):
    # JUCE writes doubles with up to 15 significant digits, whole numbers with ".0".
    text = "%.15g" % x
    if "e" not in text and "." not in text:
        text += ".0"
    return text


def write_preset(root, name, values):
    attrs = [("PluginVersion", "1.1.1")]
    for pid, start, end, skew, default in PARAMS:
        plain = values.get(pid, default)
        attrs.append((pid, juce_double_text(as_float32(normalise(start, end, skew, plain)))))
    # The same shape as the plug-in's own writer: one attribute per line after the first.
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<ANVELORAV1SETTINGS " + '%s="%s"' % attrs[0]]
    lines += ['    %s="%s"' % a for a in attrs[1:]]
    lines[-1] += "/>"
    path = os.path.join(root, name + ".xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "presets", "Factory")
    for name, values in PRESETS.items():
        write_preset(root, name, values)
