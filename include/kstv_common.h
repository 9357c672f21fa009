/*
 * kstv_common.h: what every Kestova C interface shares.
 *
 * Each library of the suite exports plain C functions. Failures are reported twice: as a
 * kstv_result code returned by the function, and, where the caller passes one, in a
 * kstv_error record holding the same code and a short English message that names the
 * operation first ("kstv_init: ...", "sort: bad column").
 */
#ifndef KSTV_COMMON_H
#define KSTV_COMMON_H

#include <stdint.h>

#ifdef __cplusplus
#define KSTV_EXTERN_C extern "C"
#else
#define KSTV_EXTERN_C
#endif

/* Marks a function exported from its shared library; everything else stays hidden. */
#define KSTV_API KSTV_EXTERN_C __attribute__((visibility("default")))

/* ---- Result codes --------------------------------------------------------------------------
 * Shared by every library that reports through kstv_error. Code 8 is reserved and never produced.
 */
typedef int32_t kstv_result;

#define KSTV_OK                 0 /* success */
#define KSTV_ERR_FAILURE        1 /* an exception's text, a buffer too small, a backend failure */
#define KSTV_ERR_INVALID_ARG    2 /* null or out-of-range input */
#define KSTV_ERR_CREATE_FAILED  3 /* object creation failed */
#define KSTV_ERR_IO             4 /* file or folder failure */
#define KSTV_ERR_NOT_FOUND      5 /* not found, also an unknown handle or window */
#define KSTV_ERR_NOT_INITIALIZED 6 /* not initialised, or not running */
#define KSTV_ERR_ALREADY        7 /* already initialised, or already running */
#define KSTV_ERR_RESERVED       8 /* never produced */
#define KSTV_ERR_ABI_MISMATCH   9 /* the caller's ABI version differs from the library's */

/* ---- The error record ----------------------------------------------------------------------
 * Owned by the caller, who may always pass NULL. On failure `code` holds the returned result and
 * `message` at most 255 bytes of UTF-8 text, cut at a character boundary and NUL-terminated.
 * Some functions leave the record untouched on success, so zero it before the call.
 */
typedef struct kstv_error {
    int32_t code;
    char message[256];
} kstv_error;

#endif /* KSTV_COMMON_H */
