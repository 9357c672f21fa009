"""Reads a GGUF model file: its metadata and its tensors as float32 NumPy arrays.

A tensor of GGUF dimensions (ne0, ne1, ...) becomes an array of shape (..., ne1, ne0): the first
dimension varies fastest, so row r of a matrix is array[r]. Only f32 and f16 tensors are decoded
(the reference models are written in those types); any other type is refused.
"""

import struct

import numpy as np

_SCALARS = {0: "<B", 1: "<b", 2: "<H", 3: "<h", 4: "<I", 5: "<i", 6: "<f", 7: "<?", 10: "<Q", 11: "<q", 12: "<d"}
_STRING, _ARRAY = 8, 9
_F32, _F16 = 0, 1


class GGUFError(Exception):
    pass


class _Cursor:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise GGUFError("truncated file")
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def string(self):
        return self.take(self.unpack("<Q")).decode("utf-8")

    def value(self, kind):
        if kind in _SCALARS:
            return self.unpack(_SCALARS[kind])
        if kind == _STRING:
            return self.string()
        if kind == _ARRAY:
            item = self.unpack("<I")
            count = self.unpack("<Q")
            return [self.value(item) for _ in range(count)]
        raise GGUFError("unknown metadata type %d" % kind)


class Model:
    """metadata: key -> value; tensors: name -> float32 array."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        c = _Cursor(data)
        if c.take(4) != b"GGUF":
            raise GGUFError("not a GGUF file")
        c.unpack("<I")  # version
        n_tensors = c.unpack("<Q")
        n_kv = c.unpack("<Q")
        self.metadata = {}
        for _ in range(n_kv):
            key = c.string()
            self.metadata[key] = c.value(c.unpack("<I"))
        infos = []
        for _ in range(n_tensors):
            name = c.string()
            dims = [c.unpack("<Q") for _ in range(c.unpack("<I"))]
            infos.append((name, dims, c.unpack("<I"), c.unpack("<Q")))
        align = int(self.metadata.get("general.alignment", 32)) or 32
        start = (c.at + align - 1) // align * align
        self.tensors = {}
        for name, dims, kind, offset in infos:
            count = int(np.prod(dims)) if dims else 1
            if kind == _F32:
                raw = np.frombuffer(data, dtype="<f4", count=count, offset=start + offset)
            elif kind == _F16:
                raw = np.frombuffer(data, dtype="<f2", count=count, offset=start + offset)
            else:
                raise GGUFError("tensor %s: type %d is not decoded here" % (name, kind))
            self.tensors[name] = raw.astype(np.float32).reshape(list(reversed(dims)) if dims else [])

    @property
    def arch(self):
        return self.metadata["general.architecture"]

    def key(self, suffix, default=None):
        """The value of "<arch>.<suffix>", or default."""
        return self.metadata.get(self.arch + "." + suffix, default)

    def has(self, name):
        return name in self.tensors

    def get(self, name):
        return self.tensors[name]
