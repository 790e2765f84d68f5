"""The MIDI tunes, written event by event as Standard MIDI Files (format 1).

Each tune is 16 bars of 4/4: a melody, a bass line, chords and drums on channel 10. Every
track ends on the same bar line with all notes released, so the tune loops without a gap.
Melodies are written as "pitch:length" words, lengths in eighth notes, "r" for a rest.
"""

import struct

TICKS = 480  # per quarter note
EIGHTH = TICKS // 2
BAR = TICKS * 4

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# Chord roots and qualities, for the bass and the accompaniment.
CHORDS = {
    "C": (0, (0, 4, 7)), "Dm": (2, (0, 3, 7)), "Em": (4, (0, 3, 7)), "E": (4, (0, 4, 7)),
    "F": (5, (0, 4, 7)), "G": (7, (0, 4, 7)), "Am": (9, (0, 3, 7)),
}

KICK, SIDE_STICK, SNARE, CLOSED_HAT, OPEN_HAT, CRASH, RIDE, TAMBOURINE = 36, 37, 38, 42, 46, 49, 51, 54


def pitch(name):
    """'C4' is middle C (60); a '#' after the letter raises it a semitone."""
    value = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        value += 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + value


def melody_notes(bars, velocity):
    """(start, length, pitch, velocity) for a melody given bar by bar."""
    notes, tick = [], 0
    for number, bar in enumerate(bars):
        assert bar.count(":") == len(bar.split())
        for word in bar.split():
            name, length = word.split(":")
            length = int(length) * EIGHTH
            if name != "r":
                notes.append((tick, length - 20, pitch(name), velocity))
            tick += length
        assert tick == (number + 1) * BAR, f"bar {number + 1} does not fill 4/4: {bar}"
    return notes


def _chord_spans(chords):
    """Yields (start, length, chord name) with one or two chords per bar ('F G')."""
    for number, bar in enumerate(chords):
        names = bar.split()
        span = BAR // len(names)
        for i, name in enumerate(names):
            yield number * BAR + i * span, span, name


def bass_notes(chords, pattern, base, velocity):
    """The chord roots played in a rhythm: pattern holds (offset in eighths, interval) pairs."""
    notes = []
    for start, span, name in _chord_spans(chords):
        root = base + CHORDS[name][0]
        for offset, interval in pattern:
            at = offset * EIGHTH
            if at < span:
                notes.append((start + at, EIGHTH - 30, root + interval, velocity))
    return notes


def arpeggio_notes(chords, base, velocity):
    """Broken chords in eighth notes: up through the chord and back."""
    notes = []
    for start, span, name in _chord_spans(chords):
        root, shape = CHORDS[name]
        tones = [base + root + i for i in shape] + [base + root + 12]
        order = tones + tones[-2:0:-1]
        for i in range(span // EIGHTH):
            notes.append((start + i * EIGHTH, EIGHTH * 2, order[i % len(order)], velocity))
    return notes


def stab_notes(chords, base, offsets, velocity, held=False):
    """Short chords on the given eighth offsets of each chord span, or held through it."""
    notes = []
    for start, span, name in _chord_spans(chords):
        root, shape = CHORDS[name]
        for offset in offsets:
            if offset * EIGHTH < span:
                for interval in shape:
                    length = span - offset * EIGHTH - 20 if held else EIGHTH - 40
                    notes.append((start + offset * EIGHTH, length, base + root + interval,
                                  velocity))
    return notes


def drum_notes(bars, pattern, fills=None):
    """pattern: drum -> list of (eighth offset, velocity) in one bar. fills: bar -> pattern."""
    notes = []
    for number in range(bars):
        bar_pattern = (fills or {}).get(number, pattern)
        for drum, hits in bar_pattern.items():
            for offset, velocity in hits:
                notes.append((number * BAR + int(offset * EIGHTH), EIGHTH // 2, drum, velocity))
    return notes


# --- Writing the file -----------------------------------------------------------------------


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def _track(events, end):
    """events: (tick, order, bytes); order puts note-offs before note-ons on one tick."""
    data, now = bytearray(), 0
    for tick, _, payload in sorted(events, key=lambda e: (e[0], e[1])):
        data += _vlq(tick - now) + payload
        now = tick
    data += _vlq(end - now) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def _meta_text(kind, text):
    raw = text.encode("ascii")
    return bytes([0xFF, kind]) + _vlq(len(raw)) + raw


def part_track(name, channel, program, notes, end, volume=100, pan=64, reverb=40):
    events = [(0, 0, _meta_text(0x03, name))]
    events.append((0, 1, bytes([0xB0 | channel, 7, volume])))
    events.append((0, 1, bytes([0xB0 | channel, 10, pan])))
    events.append((0, 1, bytes([0xB0 | channel, 91, reverb])))
    if program is not None:
        events.append((0, 2, bytes([0xC0 | channel, program])))
    for start, length, note, velocity in notes:
        stop = min(start + length, end)
        events.append((start, 4, bytes([0x90 | channel, note, velocity])))
        events.append((stop, 3, bytes([0x80 | channel, note, 0])))
    return _track(events, end)


def save_midi(path, title, bpm, parts, bars=16):
    """parts: (name, channel, program or None, notes, volume, pan)."""
    end = bars * BAR
    tempo = round(60_000_000 / bpm)
    conductor = _track([
        (0, 0, _meta_text(0x03, title)),
        (0, 1, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
        (0, 1, b"\xff\x58\x04\x04\x02\x18\x08"),
    ], end)
    tracks = [conductor] + [part_track(name, channel, program, notes, end, volume, pan)
                            for name, channel, program, notes, volume, pan in parts]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    with open(path, "wb") as out:
        out.write(header + b"".join(tracks))


# --- The tunes ------------------------------------------------------------------------------

# The hill song: a calm walking tune in C major.
HILL_CHORDS = ["C", "Am", "F", "G", "C", "Em", "F G", "C",
               "F", "G", "Em", "Am", "F", "G", "C", "G"]
HILL_MELODY = [
    "E5:3 D5:1 C5:2 E5:2", "A5:4 G5:2 E5:2", "F5:3 E5:1 D5:2 C5:2", "D5:6 r:2",
    "E5:3 G5:1 C6:2 B5:2", "B5:4 G5:2 E5:2", "A5:2 F5:2 G5:2 D5:2", "C5:6 r:2",
    "A5:3 G5:1 F5:2 A5:2", "G5:3 F5:1 E5:2 D5:2", "E5:2 G5:2 B5:2 G5:2", "A5:6 E5:2",
    "F5:2 A5:2 C6:2 A5:2", "G5:4 D5:2 E5:1 F5:1", "E5:4 C5:2 D5:2", "D5:2 B4:2 G4:2 r:2",
]
HILL_DRUMS = {
    KICK: [(0, 70), (4, 50)],
    SIDE_STICK: [(2, 50), (6, 50)],
    CLOSED_HAT: [(i, 38 if i % 2 else 50) for i in range(8)],
}

# The battle: a driving tune in A minor.
BATTLE_CHORDS = ["Am", "Am", "F", "G", "Am", "Am", "F", "E",
                 "Dm", "Dm", "Am", "Am", "F", "G", "E", "E"]
BATTLE_MELODY = [
    "A4:1 C5:1 E5:1 A5:1 G5:1 E5:1 C5:1 E5:1", "A5:2 G5:1 A5:1 B5:2 C6:2",
    "C6:1 A5:1 F5:1 A5:1 C6:2 A5:2", "B5:2 G5:1 D5:1 G5:2 B5:2",
    "A5:1 E5:1 A5:1 C6:1 B5:1 A5:1 G5:1 E5:1", "A5:3 E5:1 A5:2 B5:2",
    "C6:2 B5:1 A5:1 G5:2 F5:2", "E5:2 G#5:2 B5:2 E6:2",
    "D6:3 C6:1 A5:2 F5:2", "D5:1 F5:1 A5:1 D6:1 C6:2 A5:2",
    "C6:3 B5:1 A5:2 E5:2", "A4:1 C5:1 E5:1 A5:1 C6:2 E6:2",
    "F6:2 E6:1 D6:1 C6:2 A5:2", "D6:2 C6:1 B5:1 G5:2 B5:2",
    "G#5:2 B5:2 E6:2 D6:2", "B5:2 G#5:2 E5:2 r:2",
]
BATTLE_DRUMS = {
    KICK: [(0, 110), (3, 90), (4, 105), (5, 80)],
    SNARE: [(2, 105), (6, 105)],
    CLOSED_HAT: [(i, 70 if i % 2 else 85) for i in range(8)],
}
BATTLE_FILL = {
    KICK: [(0, 110), (4, 100)],
    SNARE: [(2, 100), (4.5, 80), (5, 90), (5.5, 95), (6, 110), (6.5, 115), (7, 120), (7.5, 124)],
    OPEN_HAT: [(0, 80)],
}
BATTLE_START = {**BATTLE_DRUMS, CRASH: [(0, 100)]}


def hill_song(path):
    save_midi(path, "Zanbolo hill", 96, [
        ("Recorder", 0, 74, melody_notes(HILL_MELODY, 92), 104, 64),
        ("Harp", 1, 46, arpeggio_notes(HILL_CHORDS, 52, 58), 80, 44),
        ("Bass", 2, 32, bass_notes(HILL_CHORDS, [(0, 0), (4, 7)], 36, 84), 96, 70),
        ("Drums", 9, None, drum_notes(16, HILL_DRUMS), 70, 64),
    ])


def battle_song(path):
    fills = {0: BATTLE_START, 8: BATTLE_START, 7: BATTLE_FILL, 15: BATTLE_FILL}
    save_midi(path, "Zanbolo battle", 152, [
        ("Lead", 0, 80, melody_notes(BATTLE_MELODY, 100), 96, 64),
        ("Guitar", 1, 30, stab_notes(BATTLE_CHORDS, 52, (0, 3, 6), 76), 72, 40),
        ("Bass", 2, 38, bass_notes(BATTLE_CHORDS, [(i, 12 if i in (3, 7) else 0)
                                                   for i in range(8)], 33, 100), 104, 80),
        ("Drums", 9, None, drum_notes(16, BATTLE_DRUMS, fills), 100, 64),
    ])


def bell_song(path):
    """The ending: the hill song again, livelier, on glockenspiel and strings."""
    save_midi(path, "The bell rings again", 112, [
        ("Glockenspiel", 0, 9, melody_notes(HILL_MELODY, 100), 100, 64),
        ("Flute", 3, 73, melody_notes(HILL_MELODY, 70), 70, 80),
        ("Strings", 1, 48, stab_notes(HILL_CHORDS, 52, (0,), 60, held=True), 70, 44),
        ("Bass", 2, 32, bass_notes(HILL_CHORDS, [(0, 0), (2, 7), (4, 12), (6, 7)], 36, 84),
         96, 70),
        ("Drums", 9, None, drum_notes(16, {**HILL_DRUMS, TAMBOURINE: [(2, 60), (6, 60)]}),
         80, 64),
    ])


# File name -> writer.
TUNES = {
    "hill.mid": hill_song,
    "battle.mid": battle_song,
    "bell.mid": bell_song,
}
