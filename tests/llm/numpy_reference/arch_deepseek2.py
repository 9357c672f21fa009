"""deepseek2: latent attention with interleaved YaRN rotary keys, dense leading layers and a
mixture of experts with shared experts.

Every position is computed from scratch over the whole prefix; no cache is kept between
positions. Keys and values are decompressed from the latent vector of each position; the rotary
part of the key is one vector shared by all heads.
"""

import math

import numpy as np

from common import rms_norm, silu, softmax, weight


class _Params:
    def __init__(self, model):
        embd = model.get("token_embd.weight")
        self.n_vocab = embd.shape[0]
        self.n_embd = int(model.key("embedding_length", 0)) or embd.shape[1]
        self.n_layer = int(model.key("block_count", 0))
        self.n_head = int(model.key("attention.head_count", 0))
        self.eps = float(model.key("attention.layer_norm_rms_epsilon", 1e-5))
        self.base = float(model.key("rope.freq_base", 10000.0))
        self.lora = int(model.key("attention.kv_lora_rank", 0))
        self.d_rope = int(model.key("rope.dimension_count", 0))
        self.d_nope = int(model.key("attention.key_length", 0)) - self.d_rope
        self.d_value = int(model.key("attention.value_length", 0))
        self.n_expert = int(model.key("expert_count", 0))
        used = int(model.key("expert_used_count", 0))
        self.n_used = self.n_expert if used < 1 or used > self.n_expert else used
        self.weights_norm = bool(model.key("expert_weights_norm", False))
        scale = float(model.key("expert_weights_scale", 1.0))
        self.weights_scale = 1.0 if scale == 0.0 else scale
        self.yarn_factor = float(model.key("rope.scaling.factor", 0.0))
        self.yarn_context = int(model.key("rope.scaling.original_context_length", 0))


def _yarn_angles(p, pos):
    """Rotation angle of each interleaved pair of the rotary part at position pos."""
    half = p.d_rope // 2
    i = np.arange(half, dtype=np.float64)
    theta = p.base ** (-2.0 * i / p.d_rope) * pos
    s, co = p.yarn_factor, p.yarn_context
    if s > 1.0 and co > 0:
        lnb = math.log(p.base)
        low = max(0.0, math.floor(p.d_rope * math.log(co / (32.0 * 2.0 * math.pi)) / (2.0 * lnb)))
        high = min(half - 1.0, math.ceil(p.d_rope * math.log(co / (2.0 * math.pi)) / (2.0 * lnb)))
        ramp = np.clip((i - low) / max(high - low, 0.001), 0.0, 1.0)
        return theta * ramp / s + theta * (1.0 - ramp)
    return theta


def _rotate(v, angles):
    """Rotates the pairs (2i, 2i+1) of v by angles[i]."""
    out = v.copy()
    a, b = v[0::2], v[1::2]
    c, s = np.cos(angles), np.sin(angles)
    out[0::2] = a * c - b * s
    out[1::2] = a * s + b * c
    return out


def _norm_weight(model, name, n):
    return weight(model, name) if model.has(name) else np.ones(n)


def _attention(model, p, i, xb):
    """Latent attention of layer i over the normalised inputs xb (T x E) of the whole prefix."""
    pre = "blk.%d." % i
    T = xb.shape[0]
    H, Dn, Dr, Dv, L = p.n_head, p.d_nope, p.d_rope, p.d_value, p.lora
    Dq = Dn + Dr
    q = (xb @ weight(model, pre + "attn_q.weight").T).reshape(T, H, Dq)
    lat = xb @ weight(model, pre + "attn_kv_a_mqa.weight").T
    kv_norm = weight(model, pre + "attn_kv_a_norm.weight")
    c = np.stack([rms_norm(lat[t, :L], kv_norm, p.eps) for t in range(T)])
    kr = lat[:, L:L + Dr]
    kv = (c @ weight(model, pre + "attn_kv_b.weight").T).reshape(T, H, Dn + Dv)
    k_nope, v = kv[:, :, :Dn], kv[:, :, Dn:]

    q_rot = np.empty((T, H, Dr))
    k_rot = np.empty((T, Dr))
    for t in range(T):
        angles = _yarn_angles(p, t)
        k_rot[t] = _rotate(kr[t], angles)
        for h in range(H):
            q_rot[t, h] = _rotate(q[t, h, Dn:], angles)

    scale = 1.0 / math.sqrt(Dq)
    if p.yarn_factor > 1.0:
        m = float(np.float32(0.1 * 0.707)) * math.log(p.yarn_factor) + 1.0
        scale *= m * m

    out = np.empty((T, H * Dv))
    for t in range(T):
        for h in range(H):
            scores = np.array([
                scale * (q[t, h, :Dn] @ k_nope[j, h] + q_rot[t, h] @ k_rot[j]) for j in range(t + 1)
            ])
            w = softmax(scores)
            out[t, h * Dv:(h + 1) * Dv] = w @ v[:t + 1, h]
    return out @ weight(model, pre + "attn_output.weight").T


def _swiglu(x, gate, up, down):
    return (silu(x @ gate.T) * (x @ up.T)) @ down.T


def _experts(model, p, i, xb):
    """Mixture of experts with shared experts for one normalised input vector."""
    pre = "blk.%d." % i
    probs = softmax(weight(model, pre + "ffn_gate_inp.weight") @ xb)
    chosen = []
    for _ in range(p.n_used):
        best = -1
        for e in range(p.n_expert):
            if e not in chosen and (best < 0 or probs[e] > probs[best]):
                best = e
        chosen.append(best)
    w = probs[chosen]
    if p.weights_norm:
        total = np.sum(w)
        w = w / total if total > 0 else w * 0.0
    w = w * p.weights_scale

    gate = weight(model, pre + "ffn_gate_exps.weight")
    up = weight(model, pre + "ffn_up_exps.weight")
    down = weight(model, pre + "ffn_down_exps.weight")
    out = np.zeros(p.n_embd)
    for e, we in zip(chosen, w):
        out += we * _swiglu(xb, gate[e], up[e], down[e])
    shared = [pre + "ffn_%s_shexp.weight" % s for s in ("gate", "up", "down")]
    if all(model.has(n) for n in shared):
        out += _swiglu(xb, *(weight(model, n) for n in shared))
    return out


def logits(model, ids):
    p = _Params(model)
    embd = weight(model, "token_embd.weight")
    x = np.stack([embd[t] if 0 <= t < p.n_vocab else np.zeros(p.n_embd) for t in ids])
    T = len(ids)
    for i in range(p.n_layer):
        pre = "blk.%d." % i
        attn_norm = _norm_weight(model, pre + "attn_norm.weight", p.n_embd)
        xb = np.stack([rms_norm(x[t], attn_norm, p.eps) for t in range(T)])
        x = x + _attention(model, p, i, xb)
        ffn_norm = _norm_weight(model, pre + "ffn_norm.weight", p.n_embd)
        xb = np.stack([rms_norm(x[t], ffn_norm, p.eps) for t in range(T)])
        if model.has(pre + "ffn_gate_exps.weight"):
            x = x + np.stack([_experts(model, p, i, xb[t]) for t in range(T)])
        else:
            x = x + _swiglu(xb, weight(model, pre + "ffn_gate.weight"), weight(model, pre + "ffn_up.weight"),
                            weight(model, pre + "ffn_down.weight"))
    out_norm = _norm_weight(model, "output_norm.weight", p.n_embd)
    head = weight(model, "output.weight") if model.has("output.weight") else embd
    return np.stack([head @ rms_norm(x[t], out_norm, p.eps) for t in range(T)])
