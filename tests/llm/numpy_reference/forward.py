"""Logits of a model file for a prompt, computed with NumPy alone, independently of the engine.

    python3 forward.py MODEL.gguf ID [ID ...]

prints one line per prompt position: the logits after that id, separated by spaces. Each
architecture lives in arch_<name>.py (dashes become underscores) as logits(model, ids), which
returns an array of len(ids) rows of n_vocab values. Exit status 3: no reference for the
architecture; 2: a bad argument or file.
"""

import importlib
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gguf_file  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print("usage: forward.py MODEL.gguf ID [ID ...]", file=sys.stderr)
        return 2
    try:
        model = gguf_file.Model(argv[1])
        ids = [int(a) for a in argv[2:]]
    except (OSError, ValueError, gguf_file.GGUFError) as e:
        print("error: %s" % e, file=sys.stderr)
        return 2
    name = "arch_" + model.arch.replace("-", "_")
    try:
        module = importlib.import_module(name)
    except ModuleNotFoundError:
        print("no reference for architecture '%s'" % model.arch, file=sys.stderr)
        return 3
    out = np.asarray(module.logits(model, ids), dtype=np.float64)
    for row in out:
        print(" ".join(repr(float(v)) for v in row))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
