"""qwen35: hybrid layers. A layer with "attn_qkv.weight" is recurrent (causal convolution, then a
gated delta-rule state per value head); every other layer is full attention with an optionally
gated query, q/k norms and a partial NEOX rotation. Both end with the SiLU-gated feed-forward.

The prompt is run position after position from empty caches and zero states, all in float64.
"""

import math

import numpy as np

from common import rms_norm, silu, softmax, weight


def _int(model, suffix, default):
    v = model.key(suffix)
    return default if v is None or isinstance(v, (list, str)) else int(v)


def _float(model, suffix, default):
    v = model.key(suffix)
    return default if v is None or isinstance(v, (list, str)) else float(v)


def _cdiv(a, b):
    """Integer division rounding toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def _layer_name(model, i, suffix):
    name = "blk.%d.%s" % (i, suffix)
    if not model.has(name) and suffix.startswith("attn_output"):
        name = "blk.%d.attn_out%s" % (i, suffix[len("attn_output"):])
    return name if model.has(name) else None


def _rows(model, name):
    return model.get(name).shape[0]


def _width(model, name):
    return model.get(name).shape[-1]


class _Params:
    def __init__(self, model):
        embd = model.get("token_embd.weight")
        self.n_vocab = embd.shape[0]
        self.L = _int(model, "block_count", 0)
        self.E = _int(model, "embedding_length", 0) or embd.shape[1]
        H = _int(model, "attention.head_count", 0)

        kv = model.key("attention.head_count_kv")
        Hkv = H
        if isinstance(kv, list) and kv and max(int(v) for v in kv) > 0:
            Hkv = max(int(v) for v in kv)

        head_dim = 0
        key_length = _int(model, "attention.key_length", 0)
        for i in range(max(1, min(self.L, 8))):
            name = "blk.%d.attn_k.weight" % i
            if model.has(name):
                rows = _rows(model, name)
                if Hkv >= 1 and rows % Hkv == 0 and rows // Hkv >= 1:
                    head_dim = rows // Hkv
                break
        if head_dim == 0:
            head_dim = key_length if key_length >= 1 else (self.E // H if H > 0 else 0)

        self.eps = _float(model, "attention.layer_norm_rms_epsilon", 1e-5)
        self.base = _float(model, "rope.freq_base", 10000.0)

        # Full-attention layers.
        self.Hq = H
        self.Hkv = Hkv
        D = _int(model, "attention.key_length", head_dim)
        self.D = D if D >= 1 else head_dim
        R = _int(model, "rope.dimension_count", self.D)
        self.R = self.D if R < 1 or R > self.D else R

        # Recurrent layers.
        self.K = _int(model, "ssm.conv_kernel", 4)
        state_size = _int(model, "ssm.state_size", 128)
        self.Hk = _int(model, "ssm.group_count", 16)
        self.Vd = _int(model, "ssm.inner_size", 4096)
        self.dv = _width(model, "blk.0.ssm_norm.weight") if model.has("blk.0.ssm_norm.weight") else state_size
        if model.has("blk.0.ssm_a"):
            self.Hv = _width(model, "blk.0.ssm_a")
        elif self.dv > 0:
            self.Hv = self.Vd // self.dv
        else:
            self.Hv = 32
        self.dk = self.Vd // self.Hv if self.Hk > 0 else state_size
        if model.has("blk.0.attn_qkv.weight"):
            self.Cch = _rows(model, "blk.0.attn_qkv.weight")
            self.Kd = _cdiv(self.Cch - self.Vd, 2)
        else:
            self.Kd = self.Hk * self.dk
            self.Cch = 2 * self.Kd + self.Vd
        if self.Hk > 0:
            self.dk = _cdiv(self.Kd, self.Hk)


def _norm(model, name, x, eps):
    w = weight(model, name) if name is not None and model.has(name) else np.ones(x.shape[-1])
    return rms_norm(x, w, eps)


def _norm_heads(model, name, x, heads, eps):
    if name is None or not model.has(name):
        return x
    w = weight(model, name)
    return np.concatenate([rms_norm(h, w, eps) for h in x.reshape(heads, -1)])


def _sigmoid(x):
    return 1.0 / (1.0 + np.exp(-x))


def _softplus(x):
    return np.where(x > 20.0, x, np.log1p(np.exp(np.minimum(x, 20.0))))


def _rotate(x, heads, D, R, pos, base):
    """Partial NEOX rotation: pairs (i, i + R/2) of every head, exponent over R."""
    half = R // 2
    if half == 0:
        return x
    x = x.reshape(heads, D).copy()
    theta = base ** (-2.0 * np.arange(half) / R)
    c, s = np.cos(theta * pos), np.sin(theta * pos)
    a, b = x[:, :half].copy(), x[:, half:2 * half].copy()
    x[:, :half] = a * c - b * s
    x[:, half:2 * half] = a * s + b * c
    return x.reshape(-1)


def _ffn(model, i, x, eps):
    norm = _layer_name(model, i, "ffn_norm.weight") or _layer_name(model, i, "post_attention_norm.weight")
    xb = _norm(model, norm, x, eps)
    gate = weight(model, "blk.%d.ffn_gate.weight" % i) @ xb
    up = weight(model, "blk.%d.ffn_up.weight" % i) @ xb
    return x + weight(model, "blk.%d.ffn_down.weight" % i) @ (silu(gate) * up)


class _Attention:
    def __init__(self, model, i, p):
        self.model, self.i, self.p = model, i, p
        self.keys, self.values = [], []
        self.gated = _rows(model, "blk.%d.attn_q.weight" % i) == 2 * p.Hq * p.D

    def step(self, x, pos):
        m, i, p = self.model, self.i, self.p
        Hq, Hkv, D = p.Hq, p.Hkv, p.D
        xb = _norm(m, _layer_name(m, i, "attn_norm.weight"), x, p.eps)
        qg = weight(m, "blk.%d.attn_q.weight" % i) @ xb
        if self.gated:
            qg = qg.reshape(Hq, 2 * D)
            q, gate = qg[:, :D].reshape(-1), qg[:, D:].reshape(-1)
        else:
            q, gate = qg, None
        k = weight(m, "blk.%d.attn_k.weight" % i) @ xb
        v = weight(m, "blk.%d.attn_v.weight" % i) @ xb
        q = _norm_heads(m, _layer_name(m, i, "attn_q_norm.weight"), q, Hq, p.eps)
        k = _norm_heads(m, _layer_name(m, i, "attn_k_norm.weight"), k, Hkv, p.eps)
        q = _rotate(q, Hq, D, p.R, pos, p.base)
        k = _rotate(k, Hkv, D, p.R, pos, p.base)
        self.keys.append(k.reshape(Hkv, D))
        self.values.append(v.reshape(Hkv, D))
        K = np.stack(self.keys)  # positions x Hkv x D
        V = np.stack(self.values)
        group = Hq // Hkv
        out = np.empty((Hq, D))
        for h in range(Hq):
            g = h // group
            w = softmax(K[:, g, :] @ q[h * D:(h + 1) * D] / math.sqrt(D))
            out[h] = w @ V[:, g, :]
        out = out.reshape(-1)
        if gate is not None:
            out = out * _sigmoid(gate)
        x = x + weight(m, _layer_name(m, i, "attn_output.weight")) @ out
        return _ffn(m, i, x, p.eps)


class _Recurrent:
    def __init__(self, model, i, p):
        self.model, self.i, self.p = model, i, p
        self.conv = np.zeros((p.K, p.Cch))
        self.state = np.zeros((p.Hv, p.dk, p.dv))

    def step(self, x, pos):
        m, i, p = self.model, self.i, self.p
        Kd, Vd, Hk, Hv, dk, dv = p.Kd, p.Vd, p.Hk, p.Hv, p.dk, p.dv
        xb = _norm(m, _layer_name(m, i, "attn_norm.weight"), x, p.eps)
        c = weight(m, "blk.%d.attn_qkv.weight" % i) @ xb
        z = weight(m, "blk.%d.attn_gate.weight" % i) @ xb

        self.conv = np.vstack([self.conv[1:], c[None, :]])
        taps = weight(m, "blk.%d.ssm_conv1d.weight" % i).reshape(p.Cch, p.K)  # channel x tap
        c = silu(np.sum(self.conv.T * taps, axis=1))

        q = c[:Kd].reshape(Hk, dk)
        k = c[Kd:2 * Kd].reshape(Hk, dk)
        v = c[2 * Kd:2 * Kd + Vd].reshape(Hv, dv)
        qn = q / np.sqrt(np.sum(q * q, axis=1, keepdims=True) + 1e-6) / math.sqrt(dk)
        kn = k / np.sqrt(np.sum(k * k, axis=1, keepdims=True) + 1e-6)

        a = weight(m, "blk.%d.ssm_alpha.weight" % i) @ xb
        dt = weight(m, "blk.%d.ssm_dt" % i).reshape(-1)
        A = weight(m, "blk.%d.ssm_a" % i).reshape(-1)
        decay = np.exp(_softplus(a + dt) * A)
        beta = _sigmoid(weight(m, "blk.%d.ssm_beta.weight" % i) @ xb)

        o = np.empty((Hv, dv))
        for h in range(Hv):
            S = self.state[h]
            key, query = kn[h % Hk], qn[h % Hk]
            S *= decay[h]
            delta = (v[h] - key @ S) * beta[h]
            S += np.outer(key, delta)
            o[h] = query @ S

        o = np.stack([_norm(m, _layer_name(m, i, "ssm_norm.weight"), oh, p.eps) for oh in o])
        o = o * silu(z.reshape(Hv, dv))
        x = x + weight(m, "blk.%d.ssm_out.weight" % i) @ o.reshape(-1)
        return _ffn(m, i, x, p.eps)


def logits(model, ids):
    p = _Params(model)
    layers = [(_Recurrent if model.has("blk.%d.attn_qkv.weight" % i) else _Attention)(model, i, p)
              for i in range(p.L)]
    embd = weight(model, "token_embd.weight")
    out_w = weight(model, "output.weight") if model.has("output.weight") else embd
    out_norm = weight(model, "output_norm.weight")
    rows = []
    for pos, t in enumerate(ids):
        x = embd[t].copy() if 0 <= t < p.n_vocab else np.zeros(p.E)
        for layer in layers:
            x = layer.step(x, pos)
        rows.append(out_w @ rms_norm(x, out_norm, p.eps))
    return np.array(rows)
