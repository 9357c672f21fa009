"""gemma4: sliding-window and full-attention layers with their own head and rotary sizes, layers
that read the keys and values of an earlier layer, q/k norms and unit-normalised values, attention
scale 1, GELU-tanh feed-forward, per-layer inputs from a second embedding table and a projection of
the input embedding, a per-layer output scale, and soft caps on attention scores and logits.

Every position is computed from scratch over the whole prefix, layer after layer, in float64.
"""

import math

import numpy as np

from common import gelu_tanh, softmax, weight

_SQRT_HALF = 0.70710677


def _u32(model, suffix, default):
    """An integer key read as the loader does: the low 32 bits, kept as a signed 32-bit value."""
    v = model.key(suffix)
    if v is None:
        return default
    if isinstance(v, (str, list)):
        return 0
    if isinstance(v, float):
        v = int(v)  # toward zero
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def _f32(model, suffix, default):
    v = model.key(suffix)
    if v is None:
        return default
    if isinstance(v, (str, list)):
        return 0.0
    return float(np.float32(v))


def _u64_element(v):
    if isinstance(v, (str, list)):
        return 0
    if isinstance(v, float):
        return int(v)
    return v & 0xFFFFFFFFFFFFFFFF


def _rows(model, name):
    """ne[1] of a tensor: its row count."""
    shape = model.get(name).shape
    return shape[-2] if len(shape) >= 2 else 1


def _norm(x, w, eps):
    """RMS norm over the last axis; w None means unit weights."""
    y = x / np.sqrt(np.mean(x * x, axis=-1, keepdims=True) + eps)
    return y if w is None else y * w


class _Hyper:
    def __init__(self, model):
        m = model
        self.L = _u32(m, "block_count", 0)
        self.E = _u32(m, "embedding_length", 0)
        self.H = _u32(m, "attention.head_count", 0)
        self.Hkv = _u32(m, "attention.head_count_kv", self.H)
        self.F = _u32(m, "feed_forward_length", 0)
        self.eps = _f32(m, "attention.layer_norm_rms_epsilon", 1e-5)
        self.base = _f32(m, "rope.freq_base", 10000.0)
        self.mscale = _f32(m, "rope.scaling.attn_factor", 1.0)
        self.original_context = _u32(m, "rope.scaling.original_context_length", 0)
        self.context_length = _u32(m, "context_length", 0)

        # Head size: rows of the first attn_k.weight of layers 0..7 over the KV heads.
        head_dim = 0
        for i in range(max(1, min(self.L, 8))):
            name = "blk.%d.attn_k.weight" % i
            if m.has(name):
                rows = _rows(m, name)
                if self.Hkv >= 1 and rows % self.Hkv == 0 and rows // self.Hkv >= 1:
                    head_dim = rows // self.Hkv
                break
        if head_dim == 0:
            key_length = _u32(m, "attention.key_length", 0)
            if key_length >= 1:
                head_dim = key_length
            elif self.H > 0:
                head_dim = self.E // self.H
        self.head_dim = head_dim

        self.D_full = _u32(m, "attention.key_length", head_dim)
        self.D_swa = _u32(m, "attention.key_length_swa", head_dim)
        if self.D_full < 1:
            self.D_full = head_dim
        if self.D_swa < 1:
            self.D_swa = head_dim
        self.R_full = _u32(m, "rope.dimension_count", self.D_full)
        self.R_swa = _u32(m, "rope.dimension_count_swa", self.D_swa)
        if self.R_full < 1 or self.R_full > self.D_full:
            self.R_full = self.D_full
        if self.R_swa < 1 or self.R_swa > self.D_swa:
            self.R_swa = self.D_swa
        shared = _u32(m, "attention.shared_kv_layers", 0)
        self.first_shared = self.L - shared if 0 < shared < self.L else -1

        self.attn_cap = _f32(m, "attn_logit_softcapping", 0.0)
        self.final_cap = _f32(m, "final_logit_softcapping", 0.0)
        self.window = _u32(m, "attention.sliding_window", 0)
        self.base_swa = _f32(m, "rope.freq_base_swa", 10000.0)

        self.E_pl = _u32(m, "embedding_length_per_layer_input", 0)
        if self.E_pl <= 0 or not all(m.has(n) for n in (
                "per_layer_token_embd.weight", "per_layer_model_proj.weight", "per_layer_proj_norm.weight")):
            self.E_pl = 0

        emb = m.get("token_embd.weight")
        self.V = emb.shape[0]
        if self.E == 0:
            self.E = emb.shape[1]
        if min(self.L, self.E, self.H, head_dim, self.F, self.V) < 1 or self.Hkv < 1:
            raise ValueError("gemma4: incomplete hyperparameters")

        # Frequency factors of the model (for layers without rope_freqs): long or short table, chosen
        # against the context the engine takes when none is asked for.
        n_ctx = min(self.context_length if self.context_length > 0 else 2048, 8192)
        long = 0 < self.original_context < n_ctx
        name = "rope_factors_long.weight" if long else "rope_factors_short.weight"
        self.rope_factors = weight(m, name).reshape(-1) if m.has(name) else None

        pattern = m.key("attention.sliding_window_pattern")
        self.layers = [self._layer(m, i, pattern) for i in range(self.L)]

    def _layer(self, m, i, pattern):
        swa = False
        if self.window > 0:
            if isinstance(pattern, list) and i < len(pattern):
                swa = _u64_element(pattern[i]) != 0
            else:
                swa = i % 6 != 5
        source = -1
        if self.first_shared >= 2 and i >= self.first_shared:
            source = self.first_shared - 2 if swa else self.first_shared - 1
        freqs = None
        if not swa and m.has("rope_freqs.weight"):
            freqs = weight(m, "rope_freqs.weight").reshape(-1)
        elif self.rope_factors is not None:
            freqs = self.rope_factors
        return {
            "swa": swa,
            "D": self.D_swa if swa else self.D_full,
            "R": self.R_swa if swa else self.R_full,
            "source": source,
            "base": self.base_swa if swa and self.base_swa > 0 else self.base,
            "freqs": freqs,
        }


def _layer_weights(model, i, hp):
    p = "blk.%d." % i

    def opt(suffix):
        name = p + suffix
        if not model.has(name) and suffix.startswith("attn_output"):
            name = p + "attn_out" + suffix[len("attn_output"):]
        return weight(model, name) if model.has(name) else None

    w = {s: opt(s) for s in (
        "attn_norm.weight", "attn_q.weight", "attn_k.weight", "attn_v.weight", "attn_output.weight",
        "attn_q_norm.weight", "attn_k_norm.weight", "post_attention_norm.weight", "ffn_norm.weight",
        "ffn_gate.weight", "ffn_up.weight", "ffn_down.weight", "post_ffw_norm.weight",
        "attn_q.bias", "attn_k.bias", "attn_v.bias", "attn_output.bias")}
    # The per-layer input weights and the output scale belong to models with per-layer inputs.
    for s in ("inp_gate.weight", "proj.weight", "post_norm.weight", "layer_output_scale.weight"):
        w[s] = opt(s) if hp.E_pl > 0 else None
    if w["attn_q.weight"] is None and model.has(p + "attn_qkv.weight"):
        qkv = weight(model, p + "attn_qkv.weight")
        q, kv = hp.head_dim * hp.H, hp.head_dim * hp.Hkv
        if qkv.shape[0] == q + 2 * kv:
            w["attn_q.weight"], w["attn_k.weight"], w["attn_v.weight"] = qkv[:q], qkv[q:q + kv], qkv[q + kv:]
    if w["ffn_gate.weight"] is None and w["ffn_up.weight"] is not None and w["ffn_up.weight"].shape[0] == 2 * hp.F:
        up = w["ffn_up.weight"]
        w["ffn_gate.weight"], w["ffn_up.weight"] = up[:hp.F], up[hp.F:]
    return w


def _bias(y, b):
    return y if b is None else y + b.reshape(-1)


def _rope(x, pos, D, R, base, freqs, mscale):
    """x: (heads, D) at one position; pairs (e, e + D/2) for e below R/2."""
    half = D // 2
    pairs = half if R <= 0 or R > D else R // 2
    e = np.arange(pairs, dtype=np.float64)
    theta = np.power(np.float64(base), -2.0 * e / D)
    if freqs is not None:
        theta = theta / freqs[:pairs]
    angle = pos * theta
    c, s = np.cos(angle) * mscale, np.sin(angle) * mscale
    out = x.copy()
    a, b = x[:, :pairs], x[:, half:half + pairs]
    out[:, :pairs] = a * c - b * s
    out[:, half:half + pairs] = a * s + b * c
    return out


def _cap(x, c):
    return np.tanh(x / c) * c if c > 0 else x


def logits(model, ids):
    hp = _Hyper(model)
    E, H, Hkv, V, L, E_pl, eps = hp.E, hp.H, hp.Hkv, hp.V, hp.L, hp.E_pl, hp.eps
    n = len(ids)
    emb = weight(model, "token_embd.weight")

    x = np.zeros((n, E))
    for t, tok in enumerate(ids):
        if 0 <= tok < V:
            x[t] = emb[tok]
    x *= math.sqrt(E)

    pli = None
    if E_pl > 0:
        table = weight(model, "per_layer_token_embd.weight")
        looked = np.zeros((n, L * E_pl))
        for t, tok in enumerate(ids):
            if 0 <= tok < V:
                looked[t] = table[tok]
        looked *= math.sqrt(E_pl)
        proj = (x @ weight(model, "per_layer_model_proj.weight").T) * (1.0 / math.sqrt(E))
        proj = _norm(proj.reshape(n, L, E_pl), weight(model, "per_layer_proj_norm.weight"), eps)
        pli = (proj + looked.reshape(n, L, E_pl)) * _SQRT_HALF

    caches = [None] * L  # (K, V) of each layer that keeps its own: (n, Hkv, D) each
    for i in range(L):
        cfg = hp.layers[i]
        w = _layer_weights(model, i, hp)
        D, R = cfg["D"], cfg["R"]
        G = H // Hkv

        xb = _norm(x, w["attn_norm.weight"], eps)
        q = _bias(xb @ w["attn_q.weight"].T, w["attn_q.bias"]).reshape(n, H, D)
        if w["attn_q_norm.weight"] is not None:
            q = _norm(q, w["attn_q_norm.weight"], eps)
        q = np.stack([_rope(q[t], t, D, R, cfg["base"], cfg["freqs"], hp.mscale) for t in range(n)])

        if cfg["source"] == -1:
            k = _bias(xb @ w["attn_k.weight"].T, w["attn_k.bias"]).reshape(n, Hkv, D)
            v = _bias(xb @ w["attn_v.weight"].T, w["attn_v.bias"]).reshape(n, Hkv, D)
            if w["attn_k_norm.weight"] is not None:
                k = _norm(k, w["attn_k_norm.weight"], eps)
            v = _norm(v, None, eps)
            k = np.stack([_rope(k[t], t, D, R, cfg["base"], cfg["freqs"], hp.mscale) for t in range(n)])
            caches[i] = (k, v)
            K, Vc = k, v
        else:
            K, Vc = caches[cfg["source"]]
            if K.shape[2] != D:
                raise ValueError("gemma4: layer %d reads a cache of another head size" % i)

        out = np.zeros((n, H, D))
        for t in range(n):
            s = max(0, t - hp.window + 1) if cfg["swa"] and hp.window > 0 else 0
            for h in range(H):
                g = h // G
                scores = _cap(K[s:t + 1, g] @ q[t, h], hp.attn_cap)  # scale 1
                out[t, h] = softmax(scores) @ Vc[s:t + 1, g]
        y = _bias(out.reshape(n, H * D) @ w["attn_output.weight"].T, w["attn_output.bias"])
        if w["post_attention_norm.weight"] is not None:
            y = _norm(y, w["post_attention_norm.weight"], eps)
        x = x + y

        xb = _norm(x, w["ffn_norm.weight"], eps)
        act = gelu_tanh(xb @ w["ffn_gate.weight"].T) * (xb @ w["ffn_up.weight"].T)
        y = act @ w["ffn_down.weight"].T
        if w["post_ffw_norm.weight"] is not None:
            y = _norm(y, w["post_ffw_norm.weight"], eps)
        x = x + y

        if pli is not None and all(w[s] is not None for s in ("inp_gate.weight", "proj.weight", "post_norm.weight")):
            g = gelu_tanh(x @ w["inp_gate.weight"].T) * pli[:, i, :]
            y = _norm(g @ w["proj.weight"].T, w["post_norm.weight"], eps)
            x = x + y
        if w["layer_output_scale.weight"] is not None:
            x = x * w["layer_output_scale.weight"].reshape(-1)[0]

    out_w = weight(model, "output.weight") if model.has("output.weight") else emb
    h = _norm(x, weight(model, "output_norm.weight"), eps)
    return _cap(h @ out_w.T, hp.final_cap)
