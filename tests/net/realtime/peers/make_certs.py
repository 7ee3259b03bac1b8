"""Certificates for the TLS tests, made at test time into FOLDER:

  make_certs.py FOLDER

ca.pem (the trusted CA) and, each as NAME.pem with NAME.key:
  good      localhost and 127.0.0.1, signed by the CA, valid now
  expired   localhost, signed by the CA, ended a day ago
  wronghost other.invalid only, signed by the CA
  unknown   localhost, signed by a CA nobody trusts
"""

import datetime
import os
import sys
import ipaddress

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def authority(text, now):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name(text)).issuer_name(name(text))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def leaf(ca_key, ca_cert, names, start, end):
    key = ec.generate_private_key(ec.SECP256R1())
    alternatives = []
    for entry in names:
        try:
            alternatives.append(x509.IPAddress(ipaddress.ip_address(entry)))
        except ValueError:
            alternatives.append(x509.DNSName(entry))
    cert = (x509.CertificateBuilder().subject_name(name(names[0])).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(start).not_valid_after(end)
            .add_extension(x509.SubjectAlternativeName(alternatives), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def save(folder, stem, key, cert):
    with open(os.path.join(folder, stem + ".pem"), "wb") as out:
        out.write(cert.public_bytes(serialization.Encoding.PEM))
    if key is not None:
        with open(os.path.join(folder, stem + ".key"), "wb") as out:
            out.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                        serialization.NoEncryption()))


def main(folder):
    now = datetime.datetime.now(datetime.timezone.utc)
    day = datetime.timedelta(days=1)
    ca_key, ca_cert = authority("Test CA", now)
    other_key, other_cert = authority("Unknown CA", now)
    save(folder, "ca", None, ca_cert)
    save(folder, "good", *leaf(ca_key, ca_cert, ["localhost", "127.0.0.1"], now - day, now + day))
    save(folder, "expired", *leaf(ca_key, ca_cert, ["localhost", "127.0.0.1"], now - 3 * day, now - day))
    save(folder, "wronghost", *leaf(ca_key, ca_cert, ["other.invalid"], now - day, now + day))
    save(folder, "unknown", *leaf(other_key, other_cert, ["localhost", "127.0.0.1"], now - day, now + day))


if __name__ == "__main__":
    main(sys.argv[1])
