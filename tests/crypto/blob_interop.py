#!/usr/bin/env python3
"""Builds and opens password blobs from their documented layout, independently of the library.

Layout: "KSTVC1" and two zero bytes, 16-byte salt, 12-byte nonce, 16-byte tag, ciphertext.
Key: PBKDF2-HMAC-SHA256 of the password bytes, 200000 iterations, 32 bytes; cipher AES-256-GCM
without associated data.

    blob_interop.py seal PASSWORD_HEX PLAIN_FILE BLOB_FILE
    blob_interop.py open PASSWORD_HEX BLOB_FILE PLAIN_FILE   (exit 3 on a tag mismatch)
"""
import os
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

MAGIC = b"KSTVC1\0\0"


def derive(password, salt):
    return PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=200000).derive(password)


def seal(password, plain):
    salt, nonce = os.urandom(16), os.urandom(12)
    sealed = AESGCM(derive(password, salt)).encrypt(nonce, plain, None)  # ciphertext then tag
    return MAGIC + salt + nonce + sealed[-16:] + sealed[:-16]


def open_blob(password, blob):
    if len(blob) < 52 or blob[:8] != MAGIC:
        sys.exit(4)
    salt, nonce, tag, cipher = blob[8:24], blob[24:36], blob[36:52], blob[52:]
    try:
        return AESGCM(derive(password, salt)).decrypt(nonce, cipher + tag, None)
    except InvalidTag:
        sys.exit(3)


def main():
    command, password, source, target = sys.argv[1], bytes.fromhex(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(source, "rb") as f:
        data = f.read()
    result = seal(password, data) if command == "seal" else open_blob(password, data)
    with open(target, "wb") as f:
        f.write(result)


if __name__ == "__main__":
    main()
