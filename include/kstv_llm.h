/*
 * kstv_llm.h: the language-model inference engine.
 *
 * Loads a GGUF model file into an opaque handle, turns text into token ids and generates
 * continuations on the CPU, handing each piece of text to a callback as soon as it is decoded.
 * The file is mapped read-only and its weights are used in place. Since a file written under its
 * mapping would fault at the next read, the engine watches it: before every generation step it
 * checks the file's device, inode, size and modification time, and it holds a read lease where the
 * file system grants one (the caller's own files), so that another process opening the file for
 * writing waits until the engine has let the mapping go. A model whose file changed cannot
 * generate any more (result KSTV_LLM_MODEL_FILE_CHANGED); load it again. The lease's signal is
 * the real-time signal SIGRTMIN + 6; the engine's handler passes it on to the handler that was
 * there before.
 *
 * Error texts are English, begin with the exported function's name ("kstv_llm_load: ...",
 * "kstv_llm_generate: ...") and are copied into the caller's buffer: at most err_len - 1 bytes
 * and a terminating zero. This library does not use kstv_result.
 *
 * One handle serves one call at a time: the engine takes no lock, so callers that share a
 * handle serialise their calls. Different handles may be used on different threads at once.
 */
#ifndef KSTV_LLM_H
#define KSTV_LLM_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

/* ---- Types --------------------------------------------------------------------------------- */

typedef struct kstv_llm_model kstv_llm_model; /* opaque handle, one loaded model */

/* The backend request. Only the CPU backend exists; any other request falls back to it. */
typedef int32_t kstv_llm_backend;
#define KSTV_LLM_BACKEND_AUTO     0 /* "auto" */
#define KSTV_LLM_BACKEND_CPU      1 /* "cpu" */
#define KSTV_LLM_BACKEND_METAL    2 /* "metal" */
#define KSTV_LLM_BACKEND_CUDA     3 /* "cuda" */
#define KSTV_LLM_BACKEND_VULKAN   4 /* "vulkan" */
#define KSTV_LLM_BACKEND_DIRECTML 5 /* "directml" */
#define KSTV_LLM_BACKEND_OPENCL   6 /* "opencl" */

/* Load-time options; take kstv_llm_default_params() and change single fields. */
typedef struct kstv_llm_params {
    int32_t n_ctx;     /* context length in tokens; 0 lets the model choose */
    int32_t n_threads; /* compute threads including the caller's; 0 or less is automatic */
    int32_t backend;   /* a kstv_llm_backend value */
    int32_t reserved;  /* -1; not read, copy it unchanged */
} kstv_llm_params;

/* Per-call generation settings; take kstv_llm_default_sampling() and change single fields. */
typedef struct kstv_llm_sampling {
    float temperature;       /* 0.8; 0 or less always takes the most probable token */
    int32_t top_k;           /* 40 */
    float top_p;             /* 0.95 */
    float repeat_penalty;    /* 1.1 */
    int32_t max_tokens;      /* 512; 0 or less means 256 */
    uint32_t seed;           /* 0: a fresh nondeterministic seed per call */
    int32_t repeat_last_n;   /* 64 */
    float min_p;             /* 0 */
    float presence_penalty;  /* 0 */
    float frequency_penalty; /* 0 */
} kstv_llm_sampling;

/* Receives one NUL-terminated piece of generated text, valid only during the call, on the
 * generating thread. Answer non-zero to continue, 0 to stop. */
typedef uint8_t (*kstv_text_fn)(const char* piece, void* user);

/* ---- Defaults ------------------------------------------------------------------------------ */

/* n_ctx 0, n_threads 0, backend 0 (automatic), reserved -1. */
KSTV_API kstv_llm_params kstv_llm_default_params(void);

/* temperature 0.8, top_k 40, top_p 0.95, repeat_penalty 1.1, max_tokens 512, seed 0,
 * repeat_last_n 64, min_p 0, presence_penalty 0, frequency_penalty 0. */
KSTV_API kstv_llm_sampling kstv_llm_default_sampling(void);

/* ---- Loading ------------------------------------------------------------------------------- */

/* Maps and parses the GGUF file at the UTF-8 path, creates the backend (falling back to cpu)
 * and builds the model. Returns the handle, owned by the caller until kstv_llm_free, or NULL
 * with "kstv_llm_load: ..." in err. NULL params means the defaults. */
KSTV_API kstv_llm_model* kstv_llm_load(const char* gguf_path, const kstv_llm_params* params, char* err,
                                       size_t err_len);

/* Releases the model and everything it holds (the mapping, the worker threads). NULL does nothing. */
KSTV_API void kstv_llm_free(kstv_llm_model* model);

/* ---- Generation ---------------------------------------------------------------------------- */

/* Generates a continuation of the prompt (NULL counts as empty) on the calling thread, passing
 * every non-empty piece to on_piece (which may be NULL). Returns 0 when generation ran, or
 * 1 null model, 2 architecture cannot run, 3 tokenizer unavailable, 4 empty prompt and no BOS,
 * 5 prompt longer than the context, 6 prompt evaluation failed, 7 out of memory or an internal
 * failure, 8 (KSTV_LLM_MODEL_FILE_CHANGED) the model file changed since it was loaded (the pieces
 * delivered before stand; the mapping is gone and every later call answers 8 until the model is
 * loaded again);
 * each with "kstv_llm_generate: ..." in err. NULL sampling means the defaults. */
#define KSTV_LLM_MODEL_FILE_CHANGED 8
KSTV_API int32_t kstv_llm_generate(kstv_llm_model* model, const char* prompt, const kstv_llm_sampling* sampling,
                                   kstv_text_fn on_piece, void* user, char* err, size_t err_len);

/* Encodes text (NULL counts as empty) exactly as a prompt is encoded, copies the first
 * min(count, cap) ids when out_ids is not NULL and cap is positive, and returns the full count;
 * -1 for a NULL model or one without a usable tokenizer. */
KSTV_API int32_t kstv_llm_tokenize(kstv_llm_model* model, const char* text, int32_t* out_ids, int32_t cap);

/* ---- Facts --------------------------------------------------------------------------------- */
/* The text getters return pointers into the handle, valid until kstv_llm_free; "" for NULL. */

/* The file's "general.architecture". */
KSTV_API const char* kstv_llm_arch(const kstv_llm_model* model);

/* 1 when the engine can run the model's architecture, else 0 (also for NULL). */
KSTV_API uint8_t kstv_llm_arch_supported(const kstv_llm_model* model);

/* Copies the list of usable backend names ("cpu") into out (at most out_len - 1 bytes and a
 * zero, when out is not NULL and out_len is not 0) and returns the list's full length. */
KSTV_API int32_t kstv_llm_available_backends(char* out, size_t out_len);

/* The name of the backend in use ("cpu"). */
KSTV_API const char* kstv_llm_backend_name(const kstv_llm_model* model);

/* The context length in tokens; 0 for NULL. */
KSTV_API int32_t kstv_llm_n_ctx(const kstv_llm_model* model);

/* The number of weights over all tensors in millions, rounded to the nearest; 0 for NULL. */
KSTV_API int32_t kstv_llm_n_params_millions(const kstv_llm_model* model);

/* The file's "general.name", or its architecture when the file has no name. */
KSTV_API const char* kstv_llm_name(const kstv_llm_model* model);

#endif /* KSTV_LLM_H */
