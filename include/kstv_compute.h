/*
 * kstv_compute.h: the formula engine and sheet engine of Kestova.
 *
 * The formula language (values, tokens, the evaluating parser, the built-in functions) lives
 * inside the library; programs reach it through the plain C functions below.
 */
#ifndef KSTV_COMPUTE_H
#define KSTV_COMPUTE_H

#include "kstv_common.h"

/* ---- Version -------------------------------------------------------------------------------- */

/* The interface version of this library: 5. */
KSTV_API int32_t kstv_compute_abi_version(void);

/* ---- References ----------------------------------------------------------------------------- */

/* Parses one A1 reference (letters of either case then digits, nothing else: no "$", blanks or
 * sheet name; at most XFD1048576, row 0 refused) into a zero-based column and row.
 * KSTV_OK on success; KSTV_ERR_INVALID_ARG for a null argument or any other text, with the
 * outputs untouched. */
KSTV_API kstv_result kstv_compute_parse_ref(const char* text, int32_t* out_col, int32_t* out_row);

#endif /* KSTV_COMPUTE_H */
