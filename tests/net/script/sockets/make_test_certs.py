#!/usr/bin/env python3
"""Makes the certificates of the TLS socket tests in FOLDER, fresh each run:
two CAs ("ca" is the one the tests trust) and server certificates with their
keys: good (localhost and 127.0.0.1), expired, notyet, otherhost (names
another host) and unknownca (signed by the CA nobody trusts)."""

import datetime
import ipaddress
import sys
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def key():
    return ec.generate_private_key(ec.SECP256R1())


def write(folder, name, cert, private):
    (folder / f"{name}.pem").write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    (folder / f"{name}.key").write_bytes(private.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))


def authority(common_name, now):
    private = key()
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(private.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                                         data_encipherment=False, key_agreement=False, key_cert_sign=True,
                                         crl_sign=True, encipher_only=False, decipher_only=False), critical=True)
            .sign(private, hashes.SHA256()))
    return cert, private


def server(ca, ca_key, names, addresses, before, after):
    private = key()
    alternatives = [x509.DNSName(n) for n in names] + [x509.IPAddress(ipaddress.ip_address(a)) for a in addresses]
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, names[0])]))
            .issuer_name(ca.subject).public_key(private.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(before).not_valid_after(after)
            .add_extension(x509.SubjectAlternativeName(alternatives), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return cert, private


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    now = datetime.datetime.now(datetime.timezone.utc)
    day = datetime.timedelta(days=1)
    ca, ca_key = authority("socket test CA", now)
    other, other_key = authority("untrusted test CA", now)
    write(folder, "ca", ca, ca_key)
    local = (["localhost"], ["127.0.0.1"])
    made = {
        "good": server(ca, ca_key, *local, now - day, now + 10 * day),
        "expired": server(ca, ca_key, *local, now - 10 * day, now - day),
        "notyet": server(ca, ca_key, *local, now + day, now + 10 * day),
        "otherhost": server(ca, ca_key, ["other.example"], [], now - day, now + 10 * day),
        "unknownca": server(other, other_key, *local, now - day, now + 10 * day),
    }
    for name, (cert, private) in made.items():
        write(folder, name, cert, private)


if __name__ == "__main__":
    main()
