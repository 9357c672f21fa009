/*
 * kstv_ai.h: the assistant's text operations, its small chat and the tier decision.
 *
 * Text operations are deterministic and need no network: counts, case changes, whitespace
 * clean-up, bullet lists, outlines, keywords and an extractive summary. The executive summary
 * alone first asks the shared local language model (below) and falls back to the extractive
 * summary. Text is UTF-8; the case operations also know the Latin-1 letters (À to þ, written as
 * two UTF-8 bytes), and every other non-ASCII character is copied unchanged.
 *
 * The chat answers a message about a selected text from a fixed set of Spanish and English
 * keywords ("resumen", "keywords", "esquema", "cuenta", "mayus", "lista", "explain", ...); any
 * other message goes to the shared local model and, when that gives nothing, to a help text.
 * Replies are Spanish except the English explanation of a selection.
 *
 * The shared local model is the GGUF file named by KSTV_LLM_MODEL, read once per process at the
 * first need, loaded once and kept until the process ends; a missing, unloadable or unsupported
 * model is no error (the callers fall back to their rule-based answers). The user's message and
 * selection reach the model as plain text: text that spells a control token stays text.
 *
 * Text results use the length-reporting convention: on entry *io_len is the capacity of `out`;
 * when the result and its terminating zero fit, they are copied and *io_len becomes the result's
 * length without the zero (KSTV_OK); otherwise, also for a NULL `out`, *io_len becomes the length
 * plus one and the call fails with KSTV_ERR_FAILURE "buffer too small". Ask with a NULL `out`
 * first, then with a buffer of that size: the second call is answered from a one-entry cache and
 * does not compute (or run the model) again. Failures fill `err` (which may be NULL); successful
 * calls leave it untouched.
 *
 * Every call may come from any thread. One library lock guards the two caches and is never held
 * while a result is computed; generations on the shared model run one at a time.
 */
#ifndef KSTV_AI_H
#define KSTV_AI_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

#define KSTV_AI_ABI_VERSION 1

/* ---- Initialisation ------------------------------------------------------------------------
 * The initialised flag gates nothing inside the library: callers test it with
 * kstv_ai_is_initialized and call kstv_ai_init once when it is clear. No other call needs it.
 */

typedef struct kstv_ai_options {
    int32_t abi_version;  /* KSTV_AI_ABI_VERSION */
    int32_t reserved[3];  /* zero */
} kstv_ai_options;

/* Always KSTV_AI_ABI_VERSION. */
KSTV_API int32_t kstv_ai_abi_version(void);

/* Sets the initialised flag; a second call succeeds again. KSTV_ERR_INVALID_ARG "null options";
 * KSTV_ERR_ABI_MISMATCH "ai ABI mismatch". `err` is written only on failure. */
KSTV_API kstv_result kstv_ai_init(const kstv_ai_options* options, kstv_error* err);

/* 1 while the initialised flag is set, else 0. */
KSTV_API int32_t kstv_ai_is_initialized(void);

/* Clears the flag and returns its previous value (1 or 0). Releases nothing: the caches and the
 * shared model stay. */
KSTV_API int32_t kstv_ai_shutdown(void);

/* 1 when the shared model is loaded, or, before it is, when KSTV_LLM_MODEL names a regular file
 * that opens for reading; else 0. Never loads the model. */
KSTV_API int32_t kstv_ai_has_local_llm(void);

/* ---- Text operations ----------------------------------------------------------------------- */

typedef int32_t kstv_ai_text_op_kind;
#define KSTV_AI_OP_SUMMARY          0  /* the local model's executive summary, else 3 sentences */
#define KSTV_AI_OP_WORD_COUNT       1  /* runs of bytes other than space, TAB, LF, CR */
#define KSTV_AI_OP_UPPER            2
#define KSTV_AI_OP_LOWER            3
#define KSTV_AI_OP_TITLE            4  /* the first letter after each run of white space upper */
#define KSTV_AI_OP_COLLAPSE_SPACES  5  /* white-space runs become one space, ends trimmed */
#define KSTV_AI_OP_SENTENCE_COUNT   6  /* sentences end at '.', '!' or '?' before a blank or the end */
#define KSTV_AI_OP_PARAGRAPH_COUNT  7  /* runs of lines that are not blank */
#define KSTV_AI_OP_CHAR_COUNT       8  /* code points */
#define KSTV_AI_OP_READING_MINUTES  9  /* words at 200 a minute, rounded up */
#define KSTV_AI_OP_SENTENCE_CASE   10  /* the first ASCII letter of each sentence upper, the rest lower */
#define KSTV_AI_OP_BULLETS         11  /* one "- " line per sentence */
#define KSTV_AI_OP_KEYWORDS        12  /* up to 8 most frequent words, stop words aside, joined by ", " */
#define KSTV_AI_OP_OUTLINE         13  /* the first sentence, then one "- " line per further sentence */

/* Runs operation `op` over `len` bytes of `text` (a negative len: the text is zero-terminated).
 * Counts are plain decimal digits. Results leave through out and io_len as described above.
 * KSTV_ERR_INVALID_ARG "null input" (text NULL), "unknown op" (op outside 0 to 13) or
 * "null size" (io_len NULL); KSTV_ERR_FAILURE "buffer too small". */
KSTV_API kstv_result kstv_ai_text_op(kstv_ai_text_op_kind op, const char* text, int32_t len, char* out,
                                     size_t* io_len, kstv_error* err);

/* ---- Chat ---------------------------------------------------------------------------------- */

/* The reply to `message` about `selection` (zero-terminated; NULL counts as empty), out and
 * io_len as for kstv_ai_text_op. Never fails for its content. KSTV_ERR_INVALID_ARG "null size";
 * KSTV_ERR_FAILURE "buffer too small". */
KSTV_API kstv_result kstv_ai_chat(const char* message, const char* selection, char* out, size_t* io_len,
                                  kstv_error* err);

/* ---- Tier decision -------------------------------------------------------------------------
 * Pure arithmetic over confidences the caller supplies: which assistant tier should answer.
 */

typedef int32_t kstv_ai_tier;
#define KSTV_AI_TIER_NONE  (-1)
#define KSTV_AI_TIER_AGENT 0
#define KSTV_AI_TIER_LEARN 1
#define KSTV_AI_TIER_LOCAL 2
#define KSTV_AI_TIER_CLOUD 3

typedef struct kstv_ai_cascade_input {
    double agent_confidence;
    double learn_confidence;
    double local_confidence;
    int32_t agent_available; /* non-zero when the tier can serve */
    int32_t learn_available;
    int32_t local_available;
    int32_t cloud_enabled;   /* the cloud takes part only when both are non-zero */
    int32_t cloud_online;
    double threshold;        /* the lowest confidence accepted; 0 or less (or NaN) means 0.6, above 1 means 1 */
} kstv_ai_cascade_input;

/* The first of agent, learn and local that is available with a confidence of at least 0 and at
 * least the threshold (its confidence in out_confidence), else the cloud when enabled and online
 * (confidence 0), else KSTV_AI_TIER_NONE (confidence 0; also for a NULL input). `out_confidence`
 * may be NULL. */
KSTV_API kstv_ai_tier kstv_ai_cascade_decide(const kstv_ai_cascade_input* input, double* out_confidence);

/* Writes every qualifying tier in cascade order into `tiers` and returns how many (0 to 4); the
 * first is what kstv_ai_cascade_decide answers. A NULL input or array returns 0. */
KSTV_API int32_t kstv_ai_cascade_order(const kstv_ai_cascade_input* input, int32_t tiers[4]);

/* "agent", "learn", "local", "cloud", or "none" for any other value. A static text. */
KSTV_API const char* kstv_ai_tier_name(int32_t tier);

#endif /* KSTV_AI_H */
