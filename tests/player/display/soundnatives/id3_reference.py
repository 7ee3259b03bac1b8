#!/usr/bin/python3
"""Prints the members a legacy Sound's "id3" object holds for an MP3 file, as
python3-mutagen reads its tags: one "member=value" line each. The ID3v1
block (mutagen's ParseID3v1; empty fields are left out, as mutagen leaves
them) gives songname, artist, album, year, comment, track and genre; an
ID3v2.3 or 2.4 tag (read without translation) gives every frame under its
id, the named ones also under their member, and its comments as COMM.0,
COMM.1, ... Later frames replace earlier values."""

import sys

from mutagen.id3 import ID3, ID3NoHeaderError, ParseID3v1

V1 = {"TIT2": "songname", "TPE1": "artist", "TALB": "album", "TDRC": "year", "COMM": "comment",
      "TRCK": "track", "TCON": "genre"}
V2 = {"TALB": "album", "TCON": "genre", "TPE1": "artist", "TIT2": "songname", "TYER": "year",
      "TRCK": "track", "COMM": "comment"}


def main(path):
    data = open(path, "rb").read()
    members = {}
    if len(data) >= 128 and data[-128:-125] == b"TAG":
        for frame in (ParseID3v1(data[-128:]) or {}).values():
            members[V1[frame.FrameID]] = str(frame.text[0])
    try:
        tag = ID3(path, translate=False, load_v1=False)
    except ID3NoHeaderError:
        tag = None
    if tag is not None and tag.version[1] >= 3:
        comments = 0
        for frame in tag.values():
            text = str(frame.text[0])
            if frame.FrameID in V2:
                members[V2[frame.FrameID]] = text
            if frame.FrameID == "COMM":
                members["COMM.%d" % comments] = text
                comments += 1
            else:
                members[frame.FrameID] = text
    for name in sorted(members):
        print("%s=%s" % (name, members[name]))


if __name__ == "__main__":
    main(sys.argv[1])
