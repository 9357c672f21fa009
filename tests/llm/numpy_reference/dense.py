"""The attention-and-feed-forward layer shared by llama-like models, gemma2 and gpt-oss: every
position of the prompt recomputed over the whole prefix, in float64."""

import numpy as np

from common import gelu_tanh, rms_norm, silu, softmax, weight


def gemma_generation(arch):
    """1 for "gemma", N for "gemmaN", 0 outside the family."""
    if not arch.startswith("gemma"):
        return 0
    rest = arch[5:]
    return int(rest) if rest.isdigit() else 1


class Hyper:
    def __init__(self, model):
        self.arch = model.arch
        self.E = int(model.key("embedding_length"))
        self.H = int(model.key("attention.head_count"))
        self.Hkv = int(model.key("attention.head_count_kv", self.H))
        self.L = int(model.key("block_count"))
        self.eps = float(model.key("attention.layer_norm_rms_epsilon", 1e-5))
        self.base = float(model.key("rope.freq_base", 10000.0))
        self.gemma = self.arch.startswith("gemma")
        self.generation = gemma_generation(self.arch)
        self.oss = self.arch in ("gpt-oss", "gptoss")
        # Head size: the rows of the first layer's key projection per KV head, else E / H.
        k = model.get("blk.0.attn_k.weight") if model.has("blk.0.attn_k.weight") else None
        self.D = k.shape[0] // self.Hkv if k is not None and self.Hkv >= 1 else self.E // self.H
        self.R = int(model.key("rope.dimension_count", self.D))
        if self.R < 1 or self.R > self.D:
            self.R = self.D
        self.window = int(model.key("attention.sliding_window", 0)) if (self.gemma or self.oss) else 0
        self.attn_cap = float(model.key("attn_logit_softcapping", 0.0)) if self.gemma else 0.0
        self.final_cap = float(model.key("final_logit_softcapping", 0.0)) if self.gemma else 0.0
        self.base_swa = float(model.key("rope.freq_base_swa", 10000.0 if self.generation >= 2 else self.base))
        self.k_used = int(model.key("expert_used_count", 0))
        self.pattern = model.key("attention.sliding_window_pattern")

    def sliding(self, layer):
        if self.window <= 0:
            return False
        if self.gemma and isinstance(self.pattern, list) and layer < len(self.pattern):
            return self.pattern[layer] != 0
        if self.gemma and self.generation >= 3:
            return layer % 6 != 5
        return layer % 2 == 0


def rope_pairs(v, heads, D, pos, base):
    """Adjacent pairs (2i, 2i + 1) over the whole head."""
    v = v.reshape(heads, D).copy()
    for i in range(D // 2):
        a = pos * base ** (-2.0 * i / D)
        c, s = np.cos(a), np.sin(a)
        u, w = v[:, 2 * i].copy(), v[:, 2 * i + 1].copy()
        v[:, 2 * i], v[:, 2 * i + 1] = u * c - w * s, u * s + w * c
    return v.reshape(-1)


def rope_halves(v, heads, D, R, pos, base):
    """Pairs (e, e + D/2) for the first R/2 pair indices; the exponent over the whole head."""
    v = v.reshape(heads, D).copy()
    half = D // 2
    for e in range(R // 2):
        a = pos * base ** (-2.0 * e / D)
        c, s = np.cos(a), np.sin(a)
        u, w = v[:, e].copy(), v[:, e + half].copy()
        v[:, e], v[:, e + half] = u * c - w * s, u * s + w * c
    return v.reshape(-1)


def embed(model, hp, ids):
    emb = weight(model, "token_embd.weight")
    x = np.zeros((len(ids), hp.E))
    for t, i in enumerate(ids):
        if 0 <= i < emb.shape[0]:
            x[t] = emb[i]
    if hp.gemma:
        x *= np.sqrt(float(hp.E))
    return x


def norm(model, name, v, eps):
    return rms_norm(v, weight(model, name) if model.has(name) else np.ones_like(v), eps)


def opt(model, name):
    return weight(model, name) if model.has(name) else None


def moe(model, hp, p, xb):
    """gpt-oss experts: softmax over the chosen router logits, clamped gated activation."""
    r = weight(model, p + "ffn_gate_inp.weight") @ xb
    if model.has(p + "ffn_gate_inp.bias"):
        r = r + weight(model, p + "ffn_gate_inp.bias")
    chosen = []
    for _ in range(hp.k_used):
        best = -1
        for e in range(len(r)):
            if e not in chosen and (best < 0 or r[e] > r[best]):
                best = e
        chosen.append(best)
    w = softmax(np.array([r[e] for e in chosen]))
    gate, up, down = (weight(model, p + n) for n in ("ffn_gate_exps.weight", "ffn_up_exps.weight", "ffn_down_exps.weight"))
    gb, ub, db = (weight(model, p + n) for n in ("ffn_gate_exps.bias", "ffn_up_exps.bias", "ffn_down_exps.bias"))
    out = np.zeros(hp.E)
    for e, we in zip(chosen, w):
        g = np.minimum(gate[e] @ xb + gb[e], 7.0)
        u = np.clip(up[e] @ xb + ub[e], -7.0, 7.0)
        act = (u + 1.0) * g / (1.0 + np.exp(-1.702 * g))
        out += we * (down[e] @ act + db[e])
    return out


def layer(model, hp, l, x):
    p = "blk.%d." % l
    n, H, Hkv, D = len(x), hp.H, hp.Hkv, hp.D
    G = H // Hkv
    swa = hp.sliding(l)
    base = hp.base_swa if (swa and hp.gemma and hp.base_swa > 0) else hp.base
    wq, wk, wv, wo = (weight(model, p + s) for s in ("attn_q.weight", "attn_k.weight", "attn_v.weight", "attn_output.weight"))
    bq, bk, bv, bo = (opt(model, p + s) for s in ("attn_q.bias", "attn_k.bias", "attn_v.bias", "attn_output.bias"))
    q, k, v = [], [], []
    for t in range(n):
        xb = norm(model, p + "attn_norm.weight", x[t], hp.eps)
        qt, kt, vt = wq @ xb, wk @ xb, wv @ xb
        if bq is not None:
            qt = qt + bq
        if bk is not None:
            kt = kt + bk
        if bv is not None:
            vt = vt + bv
        if hp.gemma or hp.oss:
            qt, kt = rope_halves(qt, H, D, hp.R, t, base), rope_halves(kt, Hkv, D, hp.R, t, base)
        else:
            qt, kt = rope_pairs(qt, H, D, t, base), rope_pairs(kt, Hkv, D, t, base)
        q.append(qt)
        k.append(kt)
        v.append(vt)
    sinks = opt(model, p + "attn_sinks.weight") if hp.oss else None
    out = x.copy()
    for t in range(n):
        s0 = max(0, t - hp.window + 1) if swa else 0
        att = np.zeros(H * D)
        for h in range(H):
            g = h // G
            qh = q[t][h * D:(h + 1) * D]
            sc = np.array([qh @ k[j][g * D:(g + 1) * D] for j in range(s0, t + 1)]) / np.sqrt(D)
            if hp.attn_cap > 0:
                sc = hp.attn_cap * np.tanh(sc / hp.attn_cap)
            if sinks is not None:
                m = max(sinks[h], np.max(sc))
                z = np.exp(sinks[h] - m) + np.sum(np.exp(sc - m))
                wgt = np.exp(sc - m) / z
            else:
                wgt = softmax(sc)
            for j, wj in zip(range(s0, t + 1), wgt):
                att[h * D:(h + 1) * D] += wj * v[j][g * D:(g + 1) * D]
        y = wo @ att
        if bo is not None:
            y = y + bo
        if model.has(p + "post_attention_norm.weight"):
            y = norm(model, p + "post_attention_norm.weight", y, hp.eps)
        out[t] = out[t] + y
        xb = norm(model, p + "ffn_norm.weight", out[t], hp.eps)
        if hp.oss:
            f = moe(model, hp, p, xb)
        else:
            gt = weight(model, p + "ffn_gate.weight") @ xb
            ut = weight(model, p + "ffn_up.weight") @ xb
            act = (gelu_tanh(gt) if hp.gemma else silu(gt)) * ut
            f = weight(model, p + "ffn_down.weight") @ act
        if model.has(p + "post_ffw_norm.weight"):
            f = norm(model, p + "post_ffw_norm.weight", f, hp.eps)
        out[t] = out[t] + f
    return out


def logits(model, ids):
    hp = Hyper(model)
    x = embed(model, hp, ids)
    for l in range(hp.L):
        x = layer(model, hp, l, x)
    head = weight(model, "output.weight") if model.has("output.weight") else weight(model, "token_embd.weight")
    rows = []
    for t in range(len(ids)):
        lg = head @ norm(model, "output_norm.weight", x[t], hp.eps)
        if hp.final_cap > 0:
            lg = hp.final_cap * np.tanh(lg / hp.final_cap)
        rows.append(lg)
    return np.array(rows)
