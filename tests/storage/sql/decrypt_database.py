#!/usr/bin/python3
# Turns an encrypted database file into a plain one, written from the file
# format alone: per page of size P with U = P - reserved bytes, the content
# and MAC (bytes 0..U+15) are XORed with AES-128 blocks of a counter that
# starts as the page's nonce (bytes U+16..U+31) and counts in its bytes 4-5
# (little-endian); page 1's bytes 16..23 are stored plain. The MAC is the
# CBC-MAC of the nonce followed by the plain content. Exits non-zero on a
# MAC mismatch. Usage: decrypt_database.py KEYHEX IN OUT
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def main():
    key = bytes.fromhex(sys.argv[1])
    data = open(sys.argv[2], 'rb').read()
    size = int.from_bytes(data[16:18], 'big')
    size = 65536 if size == 1 else size
    reserved = data[20]
    usable = size - reserved
    aes = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    out = bytearray()
    for number in range(len(data) // size):
        page = data[number * size:(number + 1) * size]
        nonce = page[usable + 16:usable + 32]
        counter = bytearray(nonce)
        stream = bytearray()
        while len(stream) < usable + 16:
            stream += aes.update(bytes(counter))
            counter[4] = (counter[4] + 1) & 0xff
            if counter[4] == 0:
                counter[5] = (counter[5] + 1) & 0xff
        plain = bytearray(a ^ b for a, b in zip(page[:usable + 16], stream))
        if number == 0:
            plain[16:24] = page[16:24]
        mac = aes.update(nonce)
        for at in range(0, usable, 16):
            mac = aes.update(bytes(a ^ b for a, b in zip(mac, plain[at:at + 16])))
        if mac != bytes(plain[usable:usable + 16]):
            sys.exit('MAC mismatch on page %d' % (number + 1))
        out += plain[:usable] + bytes(reserved)
    open(sys.argv[3], 'wb').write(out)


main()
