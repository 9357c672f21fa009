/*
 * kstv_local.h: answering prompts with a language model on this machine.
 *
 * The runner finds GGUF model files in the model folders, chooses one that fits the machine's
 * memory, keeps loaded models resident within a RAM budget and runs them in-process through the
 * inference engine (kstv_llm.h). When no usable model file exists it falls back to a local Ollama
 * daemon over HTTP/1.1 on the loopback interface.
 *
 * Model folders: KESTOVA_MODELS_DIR alone when it is set and not empty; otherwise
 * "/opt/kestova-models", then the per-user folder "<local data>/Kestova/models" (local data is
 * LOCALAPPDATA, else XDG_DATA_HOME, else ~/.local/share). Only files directly inside a folder
 * whose extension is ".gguf" in any letter case count. Files must arrive by rename: a model file
 * truncated while it is mapped ends the process (SIGBUS).
 *
 * The daemon: KESTOVA_DISABLE_OLLAMA (any value but "" and "0") turns it off; KESTOVA_OLLAMA_HOST
 * (default "127.0.0.1"; only letters, digits, '.', '-', ':'), KESTOVA_OLLAMA_PORT (default 11434)
 * and KESTOVA_OLLAMA_MODEL (default the first model the daemon lists). It is used only while no
 * default model is set and no model file can be chosen. The daemon's model is reported as the
 * text "ollama://" followed by its name.
 *
 * Results: the generating and activating calls return 0 on success and 1 on failure with an
 * English message (beginning "kstv_local", "kstv_local(ollama)" or the engine's own
 * "kstv_llm_load:"/"kstv_llm_generate:"); an engine failure during generation passes the engine's
 * non-zero code through. Text results and messages go into caller buffers: at most len - 1 bytes
 * and a terminating zero; a NULL buffer or a zero length means nothing is written. This library
 * does not use kstv_result. All text is UTF-8.
 *
 * Threads: any thread may call any function. One runner lock guards the list of resident models;
 * it is never held while a model generates or while the daemon is contacted. Each resident model
 * runs one generation at a time (a second one on the same model waits); different models generate
 * in parallel. The text callback runs on the calling thread.
 */
#ifndef KSTV_LOCAL_H
#define KSTV_LOCAL_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"
#include "kstv_llm.h" /* kstv_text_fn, kstv_llm_model */

/* ---- Generating ----------------------------------------------------------------------------
 * Generations sample with temperature 0, top-p 0.9, at most 256 new tokens and seed 1 (the
 * daemon gets temperature 0). The prompt is passed on unchanged: no template or history is added,
 * and the engine encodes it as plain text, so control-token spellings stay ordinary text.
 * on_text receives each piece (never empty) and answers non-zero to continue, 0 to stop; it may
 * be NULL, and the generation then runs to its end.
 */

/* 1 when a model file can be chosen, or when the daemon is allowed and answers; else 0. */
KSTV_API int32_t kstv_local_available(void);

/* Answers the prompt (NULL counts as empty) with the chosen model, loading it when it is not
 * resident; without one, with the daemon when it is allowed and answers. Returns 0, the engine's
 * code or 1 with a message ("kstv_local: no runnable GGUF model found" when nothing can run). A
 * model whose file changed under it (the engine's KSTV_LLM_MODEL_FILE_CHANGED) leaves the resident
 * set once its last generation ends: the next request or activation loads the file anew. */
KSTV_API int32_t kstv_local_generate(const char* prompt, kstv_text_fn on_text, void* user, char* err, size_t err_len);

/* Answers the prompt with the model file at model_path (loaded when not resident). A reference
 * "ollama://NAME" as kstv_local_active_model reports it goes to the daemon with that model name
 * when the daemon is allowed; otherwise it is taken as a file path. Returns as
 * kstv_local_generate; a NULL or empty path gives 1 "kstv_local: empty model path". */
KSTV_API int32_t kstv_local_generate_with(const char* model_path, const char* prompt, kstv_text_fn on_text,
                                          void* user, char* err, size_t err_len);

/* ---- Resident models -----------------------------------------------------------------------
 * Loaded models stay resident until evicted: after each load, and when the budget changes, the
 * least recently used idle models are freed until the sum of their file sizes fits the budget.
 * A model that is generating, and the one just requested, are never evicted.
 */

/* Loads the model file (when not resident) and keeps it resident. Clears err first. 0 when it is
 * resident afterwards; 1 with "kstv_local: empty model path" or the engine's load message. */
KSTV_API int32_t kstv_local_activate(const char* model_path, char* err, size_t err_len);

/* Frees the resident model of exactly that path unless it is generating. NULL or "" does nothing. */
KSTV_API void kstv_local_deactivate(const char* model_path);

/* Frees every resident model that is not generating. */
KSTV_API void kstv_local_unload(void);

/* Sets the default model path, used before any scan (NULL or "" clears it). Nothing is loaded or
 * checked: a path that does not exist is still the chosen model and fails when it is run. */
KSTV_API void kstv_local_set_model(const char* model_path);

/* Sets the RAM budget in MiB; 0 or less restores the automatic budget (the larger of 512 MiB and
 * 60 % of physical memory). Evicts idle models at once to meet it. */
KSTV_API void kstv_local_set_ram_budget_mb(int32_t mb);

/* The number of resident models. */
KSTV_API int32_t kstv_local_active_count(void);

/* Writes the path of resident model i (0 = loaded first) and returns its handle; for an index
 * out of range writes "" and returns NULL. The handle is owned by the runner and stays valid only
 * while the model stays resident: use it as a presence flag, not for calls. */
KSTV_API kstv_llm_model* kstv_local_active_path_at(int32_t i, char* out, size_t out_len);

/* ---- The chosen model ----------------------------------------------------------------------
 * The choice, made afresh at every call: the default model path when set; else KSTV_LLM_MODEL
 * when that file loads and its architecture is supported; else, among the model files whose
 * architecture is supported, the largest that fits in physical memory less max(3 GiB, 40 %), or
 * the smallest when none fits (the first found wins among equal sizes).
 */

/* Writes the chosen model path and returns its full length (also when out was too small). With no
 * model file, when the daemon is allowed, answers and names a model: writes "ollama://NAME" and
 * returns that length. Otherwise writes "" and returns 0. */
KSTV_API size_t kstv_local_active_model(char* out, size_t out_len);

/* Describes the chosen model (loading it when needed): architecture, name, backend name and the
 * parameter count in millions; returns 1. For the daemon's model: arch "", the daemon's model
 * name, backend "ollama", count 0; returns 1. With neither returns 0 and writes nothing. Every
 * output may be NULL. */
KSTV_API int32_t kstv_local_model_info(char* arch, size_t arch_len, char* name, size_t name_len,
                                       int32_t* n_params_millions, char* backend, size_t backend_len);

#endif /* KSTV_LOCAL_H */
