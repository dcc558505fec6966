#!/usr/bin/env python3
"""Writes the demo brand's playlists: fixtures/playlists.json and the short tone tracks in
media/tracks/. Deterministic: running it again gives the same files byte for byte.

Catalogue rule shared with the class fixtures: the class with id C (1..40) names playlist
C + 1000. That playlist holds 3 + C % 4 tracks taken in a row from a pool of 20, starting at
track (7 * C) % 20; its mode is "OPEN" when C % 5 == 0, "INTEGRATED" when C % 5 == 1 (a class
that wants its music paired with its routines gives itself as many routines as tracks), and
"STANDARD" otherwise. The open playlist of class 10 is a long one (LONG_PLAYLIST_TRACKS tracks),
so that the playlist screen shows two-digit positions, and one track of the pool has a title
too long for one line, as real mixes do. The class catalogue (EssentialsCatalogue.cpp) states the same mode in each
class's playlist reference; tests/BrandServer checks that the two agree.
"""
import json
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TRACK_DIR = os.path.join(ROOT, "media", "tracks")
FIXTURE = os.path.join(ROOT, "fixtures", "playlists.json")

POOL = 20
FIRST_TRACK_ID = 5001
RATE = 8000
GENRES = ["House", "Pop", "Electro", "Hip Hop", "Rock"]
LONG_PLAYLIST_CLASS = 10
LONG_PLAYLIST_TRACKS = 14
LONG_TITLE_TRACK = 11  # index in the pool
LONG_TITLE = "Pulse Tone 12 (Sunrise Warm-up, Extended Mix for the Long Road Home)"
CATEGORIES = ["Warm-up", "Peak", "Recovery", "Cool-down"]


def tone_wav(frequency, seconds):
    """8-bit mono PCM: a sine with a short fade at both ends so that gapless joins do not click."""
    count = int(RATE * seconds)
    fade = int(RATE * 0.02)
    samples = bytearray()
    for n in range(count):
        gain = min(1.0, n / fade, (count - 1 - n) / fade)
        value = 0.6 * gain * math.sin(2 * math.pi * frequency * n / RATE)
        samples.append(max(0, min(255, int(round(128 + 127 * value)))))
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE, 1, 8)
    header += b"data" + struct.pack("<I", len(samples))
    return header + bytes(samples)


def write_tracks():
    os.makedirs(TRACK_DIR, exist_ok=True)
    tracks = []
    for i in range(POOL):
        seconds = 2.0 + (i % 5) * 0.5
        frequency = 220.0 * 2 ** (i / 12.0)
        name = "tone-%02d.wav" % (i + 1)
        data = tone_wav(frequency, seconds)
        with open(os.path.join(TRACK_DIR, name), "wb") as f:
            f.write(data)
        tracks.append({
            "id": FIRST_TRACK_ID + i,
            "title": LONG_TITLE if i == LONG_TITLE_TRACK else "Pulse Tone %d" % (i + 1),
            "artist": "Pulsetide Studio",
            "time": int(math.ceil(seconds)),
            "bpm": 90 + (i * 7) % 70,
            "play_count": 100 + i * 13,
            "likes_count": 10 + i * 3,
            "genre": GENRES[i % len(GENRES)],
            "category": CATEGORIES[i % len(CATEGORIES)],
            "audio_url": "{{base}}/media/tracks/" + name,
            "file_size_bytes": len(data),
        })
    return tracks


def mode_for(class_id):
    if class_id % 5 == 0:
        return "OPEN"
    if class_id % 5 == 1:
        return "INTEGRATED"
    return "STANDARD"


def main():
    pool = write_tracks()
    playlists = []
    for class_id in range(1, 41):
        start = (7 * class_id) % POOL
        count = LONG_PLAYLIST_TRACKS if class_id == LONG_PLAYLIST_CLASS else 3 + class_id % 4
        playlists.append({
            "id": class_id + 1000,
            "name": "Class %d Mix" % class_id,
            "mode": mode_for(class_id),
            "tracks": [pool[(start + k) % POOL] for k in range(count)],
        })
    with open(FIXTURE, "w") as f:
        json.dump({"playlists": playlists}, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
