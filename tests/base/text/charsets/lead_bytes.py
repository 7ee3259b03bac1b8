# Reads codec names, one a line; prints for each the first bytes that begin a
# two-byte character: the byte alone does not decode and some byte after it
# makes exactly one character. One line per codec: 256 digits, 1 for a lead byte.
import sys

for line in sys.stdin:
    codec = line.strip()
    if not codec:
        continue
    leads = []
    for b in range(256):
        try:
            bytes([b]).decode(codec)
            leads.append('0')
            continue
        except UnicodeDecodeError:
            pass
        lead = False
        for t in range(256):
            try:
                if len(bytes([b, t]).decode(codec)) == 1:
                    lead = True
                    break
            except UnicodeDecodeError:
                pass
        leads.append('1' if lead else '0')
    print(''.join(leads))
