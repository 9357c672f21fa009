"""Pieces shared by the architectures: all arithmetic in float64 over the file's float32 weights."""

import numpy as np


def weight(model, name):
    return model.get(name).astype(np.float64)


def matvec(w, x):
    """w stored as (n_out, n_in) rows: y = W·x."""
    return w @ x


def rms_norm(x, w, eps):
    return x / np.sqrt(np.mean(x * x) + eps) * w


def softmax(x):
    e = np.exp(x - np.max(x))
    return e / np.sum(e)


def silu(x):
    return x / (1.0 + np.exp(-x))


def gelu_tanh(x):
    return 0.5 * x * (1.0 + np.tanh(np.sqrt(2.0 / np.pi) * (x + 0.044715 * x ** 3)))
