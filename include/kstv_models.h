/*
 * kstv_models.h: recommended models, installed models, and downloading one with verification.
 *
 * The catalogue is a fixed table of four GGUF models of the model hub. The installed list holds
 * one record per model file in the model folders (the same folders and file rule as kstv_local.h),
 * described by the inference engine. Downloads go through kstv_net (https, trusted hub hosts) and
 * are checked against the SHA-256 the hub publishes in the file's large-file pointer before the
 * file takes its final name.
 *
 * The library has no initialiser; its state is created on first use. Any thread may call. One
 * catalogue mutex guards the installed list; a call that has to scan (it opens every listed file
 * once to read its metadata) blocks the other installed-list calls meanwhile.
 */
#ifndef KSTV_MODELS_H
#define KSTV_MODELS_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"
#include "kstv_net.h" /* kstv_download_progress_fn */

/* ---- Records -------------------------------------------------------------------------------
 * Fixed text fields of zero-terminated UTF-8, cut to their width (at most width - 1 bytes).
 */

/* One row of the catalogue. */
typedef struct kstv_model_recommended {
    char name[128];  /* display name */
    char repo[256];  /* hub repository: owner, '/', name */
    char file[256];  /* file name inside the repository */
    char arch[32];   /* GGUF architecture */
    char quant[24];  /* quantisation label, such as "q4_k_m" */
    char rating[16]; /* "viable", "weak" or "experimental" */
} kstv_model_recommended;

/* One model file found in the model folders. */
typedef struct kstv_model_installed {
    char name[128];            /* the GGUF "general.name", else the file name without extension */
    char path[1024];           /* full path */
    char arch[32];             /* GGUF architecture; "" when the file cannot be read as a model */
    int32_t n_params_millions; /* 0 when the file cannot be read as a model */
    int64_t size_bytes;        /* 0 when the size cannot be read */
    int32_t arch_supported;    /* 1 when the engine can run the architecture */
} kstv_model_installed;

/* ---- Catalogue ----------------------------------------------------------------------------- */

/* Always 4. */
KSTV_API int32_t kstv_models_recommended_count(void);

/* Copies row index (0 to 3) into out and returns 1; 0 and nothing written for another index or a
 * NULL out. */
KSTV_API int32_t kstv_models_recommended_at(int32_t index, kstv_model_recommended* out);

/* ---- Installed models ----------------------------------------------------------------------
 * The list is scanned at the first need and then kept until kstv_models_refresh or a successful
 * download. A file that is not a valid model is still listed (file-name stem, arch "",
 * arch_supported 0); files in subfolders and names such as "x.gguf.part" are not.
 */

/* The number of installed records (scanning first when never scanned). */
KSTV_API int32_t kstv_models_installed_count(void);

/* Copies record index into out and returns 1; 0 for an index out of range or a NULL out. */
KSTV_API int32_t kstv_models_installed_at(int32_t index, kstv_model_installed* out);

/* Rescans the model folders; returns the new count. */
KSTV_API int32_t kstv_models_refresh(void);

/* ---- Download ------------------------------------------------------------------------------ */

/* Fetches file (UTF-8; may lie in a repository subfolder, "sub/x.gguf") of hub repository repo
 * ("owner/name") into the first writable model folder under the file's basename, checks its
 * SHA-256 against the hub's pointer and rescans the installed list. progress and user go to
 * kstv_net_download for the model's transfer (answer 0 to cancel); both may be NULL.
 * On success returns 0 and copies the model's path into out_path (cut to out_path_len - 1 bytes);
 * err is left as it was. On failure returns 1 with a message in err:
 *   "kstv_models: invalid repo/file (empty, has spaces, or path traversal)",
 *   "kstv_models: file has no basename",
 *   "kstv_models: no writable models dir (set KESTOVA_MODELS_DIR or create /opt/kestova-models)",
 *   "kstv_models: download of this file already in progress" (another call of this process is
 *   fetching the same destination),
 *   "kstv_models: could not verify model integrity (could not fetch the HuggingFace hash);
 *   download aborted", a "kstv_net: ..." message of the transfer,
 *   "kstv_models: could not hash downloaded model; discarded",
 *   "kstv_models: model integrity check FAILED (sha256 mismatch) — discarded".
 * Names are checked before any network use. The model is downloaded under a temporary sibling
 * name and renamed to its final name only once verified, so a failure never harms an existing
 * model of that name. A NULL out_path or err, or a zero length, means that output is not wanted. */
KSTV_API int32_t kstv_models_download(const char* repo, const char* file, char* out_path, size_t out_path_len,
                                      kstv_download_progress_fn progress, void* user, char* err, size_t err_len);

#endif /* KSTV_MODELS_H */
