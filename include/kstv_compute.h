/*
 * kstv_compute.h: the formula engine and sheet engine of Kestova.
 *
 * The formula language (values, tokens, the evaluating parser, the built-in functions) lives
 * inside the library; programs reach it through the plain C functions below.
 */
#ifndef KSTV_COMPUTE_H
#define KSTV_COMPUTE_H

#include <stddef.h>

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

/* ---- Host services -------------------------------------------------------------------------- */

/* The host's answer to the formula functions TRANSLATE, COPILOT and IMAGE, registered per sheet.
 *   service  "translate", "copilot" or "image"
 *   arg      the main text: the text to translate, the prompt, the image source
 *   option   translate: FROM|TO; copilot: the context text; image: ALT|SIZING|HEIGHT|WIDTH|COL|ROW,
 *            COL and ROW the zero-based cell evaluated (-1 outside one). The last two fields are
 *            always the column and row; ALT may itself hold "|", so split from the right.
 *   out      null on the first call; on the second a buffer of the size announced
 *   io_len   first call: points to 0 and receives the size the answer needs, terminator
 *            included; second call: holds the capacity and receives the answer's length
 * Returns 0 on success, 6 while the answer is still being produced (the cell shows "#BUSY!" and
 * is asked again on a later recalculation of volatile cells), anything else for a failure
 * ("#VALUE!"). A size below 2 on the first call is the empty answer. The engine keeps no cache:
 * every evaluation asks again. The callback runs on the evaluating thread inside the sheet call,
 * with the sheet locked: it must answer at once and never call back into the same sheet.
 *
 * The engine sends cell texts as they are. Asking the user's consent before any cell text leaves
 * the machine, and checking the addresses IMAGE is given (schemes, local files, private hosts),
 * are the host's duty. */
typedef int32_t (*kstv_host_service_fn)(void* user, const char* service, const char* arg,
                                        const char* option, char* out, uint64_t* io_len);

/* ---- Formatting ----------------------------------------------------------------------------- */

/* Formats a serial date-time (days since 30 December 1899, the fraction the time of day) under a
 * date-time code: d dd ddd dddd, m mm mmm mmmm mmmmm (minutes after h or before s), yy yyyy,
 * h hh, s ss, AM/PM and A/P (12-hour clock), [h] [m] [s] elapsed, "quoted" and \x literals; a
 * code is always read as a date-time code (0.00 is copied as text). A null format is the empty
 * code. A serial whose day count is out of range (NaN, infinities, 1e308) is written as a plain
 * number. Day and month names are English; the result does not depend on the locale.
 * When buf is not null and *len (the capacity) is at least the length + 1, writes the text and a
 * terminating zero and sets *len to the length; otherwise writes nothing and sets *len to the
 * length + 1. Returns 2 (KSTV_ERR_INVALID_ARG) when len is null, else 0, also when the buffer
 * was too small: compare *len with the capacity passed. */
KSTV_API int32_t kstv_format_date(double serial, const char* format, char* buf, size_t* len);

#endif /* KSTV_COMPUTE_H */
