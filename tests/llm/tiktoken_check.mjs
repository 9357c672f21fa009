// Independent check of byte-level BPE and the gpt4o and llama3 presets against js-tiktoken.
//
// js-tiktoken is only run here, as an outside encoder: its rank tables are written into GGUF
// vocabularies by kstv-llm (every split of a token into two tokens becomes a merge at the
// token's rank), a generated corpus is encoded by both, and the ids must be identical on every
// segment whose characters our pre-tokenizer classes treat as Unicode does (ASCII, lower-case or
// caseless letters inside the letter ranges, no combining marks or U+FE0F, digits 0-9 only).
// Segments outside that set are compared and counted; differences there are allowed.
//
//   node tests/llm/tiktoken_check.mjs KSTV_LLM_TOOL NODE_MODULES_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const [tool, modules] = process.argv.slice(2);
if (!tool || !modules) {
  console.error("usage: node tiktoken_check.mjs KSTV_LLM_TOOL NODE_MODULES_DIR");
  process.exit(2);
}
// Without the package (scripts/setup could not install it) the check is skipped, not failed.
if (!fs.existsSync(path.join(path.resolve(modules), "js-tiktoken"))) {
  console.log(`js-tiktoken is not installed in ${modules}: skipped`);
  process.exit(77);
}
const require = createRequire(path.join(path.resolve(modules), "x.js"));
const { Tiktoken } = require("js-tiktoken/lite");

// ---- Our code-point classes -------------------------------------------------------------------
const LETTER_RANGES = [
  [0xaa, 0xaa], [0xb5, 0xb5], [0xba, 0xba], [0xc0, 0xd6], [0xd8, 0xf6], [0xf8, 0x2c1], [0x2c6, 0x2d1],
  [0x370, 0x374], [0x376, 0x377], [0x37a, 0x37d], [0x37f, 0x37f], [0x386, 0x386], [0x388, 0x38a],
  [0x38c, 0x38c], [0x38e, 0x3a1], [0x3a3, 0x3f5], [0x3f7, 0x481], [0x48a, 0x52f], [0x531, 0x556],
  [0x561, 0x587], [0x5d0, 0x5ea], [0x5ef, 0x5f2], [0x620, 0x64a], [0x66e, 0x66f], [0x671, 0x6d3],
  [0x6fa, 0x6fc], [0x710, 0x72f], [0x74d, 0x7a5], [0x904, 0x939], [0x93d, 0x93d], [0x958, 0x961],
  [0x985, 0x9b9], [0xe01, 0xe30], [0xe32, 0xe33], [0xe40, 0xe46], [0x10a0, 0x10c5], [0x10d0, 0x10fa],
  [0x1e00, 0x1f15], [0x1f18, 0x1f1d], [0x1f20, 0x1f45], [0x1f48, 0x1f4d], [0x1f50, 0x1f7d], [0x1f80, 0x1fb4],
  [0x1fb6, 0x1fbc], [0x1fc2, 0x1fcc], [0x1fd0, 0x1fdb], [0x1fe0, 0x1fec], [0x1ff2, 0x1ffc], [0x2c60, 0x2c7f],
  [0xa722, 0xa787], [0xa78b, 0xa7ca], [0x3041, 0x3096], [0x309d, 0x309f], [0x30a1, 0x30fa], [0x30fc, 0x30ff],
  [0x3105, 0x312f], [0x31a0, 0x31bf], [0x3400, 0x4dbf], [0x4e00, 0x9fff], [0xa000, 0xa48c], [0xac00, 0xd7a3],
  [0xf900, 0xfad9], [0xfb00, 0xfb06], [0xfb13, 0xfb17], [0xff21, 0xff3a], [0xff41, 0xff5a], [0xff66, 0xffbe],
  [0x10400, 0x1044f], [0x20000, 0x2a6df],
];
const NUMBER_RANGES = [
  [0x30, 0x39], [0xb2, 0xb3], [0xb9, 0xb9], [0xbc, 0xbe], [0x660, 0x669], [0x6f0, 0x6f9], [0x966, 0x96f],
  [0x9e6, 0x9ef], [0xe50, 0xe59], [0x2070, 0x2079], [0x2080, 0x2089], [0x2150, 0x2189], [0xff10, 0xff19],
];
const SPACE_RANGES = [
  [0x9, 0xd], [0x20, 0x20], [0x85, 0x85], [0xa0, 0xa0], [0x1680, 0x1680], [0x2000, 0x200a], [0x2028, 0x2029],
  [0x202f, 0x202f], [0x205f, 0x205f], [0x3000, 0x3000],
];
const inRanges = (r, cp) => r.some(([lo, hi]) => cp >= lo && cp <= hi);
const ourLetter = (cp) => (cp >= 0x41 && cp <= 0x5a) || (cp >= 0x61 && cp <= 0x7a) || (cp >= 0xaa && inRanges(LETTER_RANGES, cp));
const ourNumber = (cp) => inRanges(NUMBER_RANGES, cp);
const ourSpace = (cp) => inRanges(SPACE_RANGES, cp);

function agrees(ch) {
  const cp = ch.codePointAt(0);
  if (cp < 0x80) return true;
  if (cp === 0xfe0f) return false;
  if (/\p{M}/u.test(ch) || /\p{N}/u.test(ch)) return false;
  if (/\p{L}/u.test(ch)) return ourLetter(cp) && /[\p{Ll}\p{Lo}\p{Lm}]/u.test(ch);
  return !/\s/u.test(ch) && !ourLetter(cp) && !ourNumber(cp) && !ourSpace(cp);
}
const segmentAgrees = (s) => [...s].every(agrees);

// ---- Corpus -----------------------------------------------------------------------------------
let seed = 20240607;
const rand = (n) => {
  seed = (seed * 1103515245 + 12345) >>> 0;
  return (seed >>> 8) % n;
};
const pick = (a) => a[rand(a.length)];
const WORDS = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "Hello", "World", "it's", "we'll",
  "THEY'RE", "I'M", "don't", "camelCase", "HTTPServer", "XMLHttpRequest", "iPhone", "McDonald", "naïve", "café",
  "über", "straße", "ñandú", "déjà", "vu", "über-cool", "e-mail", "<|endoftext|>", "<|im_start|>", "user", "C++"];
const SCRIPTS = [
  "中文文本的分词测试", "日本語のテキストとカタカナ", "ひらがなとカタカナー", "한국어 텍스트 토큰화", "привет мир как дела",
  "γειά σου κόσμε", "שלום עולם", "مرحبا بالعالم", "Ελληνικά ΚΕΦΑΛΑΙΑ", "ПРИВЕТ Мир", "ÉCOLE Élève", "देवनागरी लिपि",
  "ภาษาไทย", "ქართული ენა", "Ǆemal ǅak", "𠀀𠀁 ext-B", "Ａｂｃ ｆｕｌｌ", "½ ² ³ ٣٤٥", "e\u0301 combining", "\u00a0nbsp\u2003em",
  "❤\ufe0f 👩\u200d💻 🎉🎉", "😀😃😄 👍🏽 🇫🇷",
];
const CODE = [
  "function add(a, b) {\n    return a + b;\n}\n", "for (int i = 0; i < n; ++i) {\n\tsum += x[i] * 2;\n}\r\n",
  "def f(x):\n    if x > 10:\n        return x ** 2\n    return None\n", "SELECT id, name FROM users WHERE age >= 21;\n",
  "{\"key\": [1, 2, 3], \"nested\": {\"a\": null}}", "<div class=\"x\">a/b</div>\n/* comment */\n//\n",
  "x+=1;y-=2;z*=3;w/=4;", "https://example.com/path/to/page?query=1&b=2#frag", "  \n\n   \t\t\n",
];
function base64Block(n) {
  const c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  let s = "";
  for (let i = 0; i < n; i++) s += c[rand(64)];
  return s + "==";
}
function segment() {
  switch (rand(7)) {
    case 0: case 1: {
      let s = "";
      for (let i = 0; i < 40 + rand(80); i++) s += pick(WORDS) + pick([" ", " ", " ", ", ", ". ", "\n", "  ", "!\n", "? "]);
      return s;
    }
    case 2: {
      let s = "";
      for (let i = 0; i < 10; i++) s += pick(SCRIPTS) + pick([" ", "。", "\n", ", "]);
      return s;
    }
    case 3: {
      let s = "";
      for (let i = 0; i < 8; i++) s += pick(CODE);
      return s;
    }
    case 4: {
      let s = "";
      for (let i = 0; i < 30; i++) s += String(rand(1000000000)) + pick([" ", ".", ",", "-", "/", ":", "\n"]) + (rand(3) ? "" : "3.14159");
      return s;
    }
    case 5: return base64Block(500 + rand(4000));
    // Kept under about 1500 characters: the outside encoder is quadratic on one long pre-token.
    default: return pick(["a", "ab", "xyz", "0", "_", "-", "ho"]).repeat(100 + rand(400));
  }
}
const segments = [];
let total = 0;
while (total < 400000) {
  const s = segment();
  segments.push(s);
  total += Buffer.byteLength(s);
}

// ---- Run both encoders ------------------------------------------------------------------------
const work = fs.mkdtempSync(path.join(os.tmpdir(), "kstv-tiktoken-"));
let failed = false;
try {
  fs.writeFileSync(path.join(work, "corpus.txt"), Buffer.from(segments.join("\0"), "utf8"));
  for (const [rankName, pre] of [["o200k_base", "gpt-4o"], ["cl100k_base", "llama-bpe"]]) {
    const table = require(`js-tiktoken/ranks/${rankName}`);
    const ranks = table.default ?? table;
    // The table's text: a prefix and the first rank, then the tokens in base64, one rank each.
    const parts = ranks.bpe_ranks.split(" ");
    const first = Number(parts[1]);
    if (first !== 0) throw new Error(`${rankName}: unexpected rank table layout`);
    const hex = parts.slice(2).map((b64) => Buffer.from(b64, "base64").toString("hex"));
    fs.writeFileSync(path.join(work, "ranks.txt"), hex.join("\n") + "\n");
    const vocab = path.join(work, `${rankName}.gguf`);
    execFileSync(tool, ["vocab-from-ranks", path.join(work, "ranks.txt"), pre, vocab], { stdio: "inherit" });
    const out = execFileSync(tool, ["encode-lines", vocab, path.join(work, "corpus.txt")], {
      maxBuffer: 1 << 28,
    }).toString("utf8").split("\n");
    const enc = new Tiktoken(ranks);
    let agreeing = 0, agreeingBytes = 0, same = 0, rest = 0, restDiffer = 0;
    for (let i = 0; i < segments.length; i++) {
      const ours = out[i] === "" ? [] : out[i].split(" ").map(Number);
      const theirs = enc.encode(segments[i], [], []);
      const equal = ours.length === theirs.length && ours.every((v, k) => v === theirs[k]);
      if (segmentAgrees(segments[i])) {
        agreeing++;
        agreeingBytes += Buffer.byteLength(segments[i]);
        if (equal) same++;
        else if (!failed) {
          failed = true;
          let k = 0;
          while (k < ours.length && ours[k] === theirs[k]) k++;
          console.error(`${rankName}: segment ${i} differs at id ${k}: ours ${ours.slice(k, k + 8)} vs ${theirs.slice(k, k + 8)}`);
          console.error(JSON.stringify(enc.decode(theirs.slice(Math.max(0, k - 3), k + 5))));
        }
      } else {
        rest++;
        if (!equal) restDiffer++;
      }
    }
    console.log(`${rankName} (${pre}): ${segments.length} segments, ${total} bytes; ` +
      `${same}/${agreeing} agreeing segments identical (${agreeingBytes} bytes); ` +
      `${rest - restDiffer}/${rest} other segments identical`);
    if (same !== agreeing) failed = true;
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
