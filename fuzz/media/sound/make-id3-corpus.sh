#!/bin/sh
# Writes a seed corpus for media_sound_id3_fuzzer into DIR: ID3v2.3 and 2.4
# tags with text, user-defined, comment and picture frames in every text
# encoding, made by python3-mutagen.
set -e
dir=${1:?usage: make-id3-corpus.sh DIR}
mkdir -p "$dir"
/usr/bin/python3 - "$dir" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TXXX, COMM, APIC, WXXX
for version in (3, 4):
    for encoding in (0, 1, 2, 3):
        if version == 3 and encoding > 1:
            continue
        t = ID3()
        t.add(TIT2(encoding=encoding, text='Title \u00e9' if encoding == 0 else 'Title \U0001D11E'))
        t.add(TPE1(encoding=encoding, text='Artist'))
        t.add(TXXX(encoding=encoding, desc='mood', text='calm'))
        t.add(COMM(encoding=encoding, lang='eng', desc='', text='a comment'))
        t.add(WXXX(encoding=encoding, desc='home', url='http://example.invalid/'))
        t.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=bytes(64)))
        path = '%s/v%d-enc%d' % (sys.argv[1], version, encoding)
        open(path, 'wb').write(b'\xff\xfb\x90\x00' + bytes(200))
        t.save(path, v2_version=version)
PY
