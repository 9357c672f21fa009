// A stand-in for kstv_local, built as libkstv_local.so when libs/local is not in the tree: the
// local tier answers as the test scripts it, like a runner whose only model is a daemon's, and
// records every prompt it is given.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

/* available: what kstv_local_available answers. pieces: what kstv_local_generate streams (it
 * stops when the callback answers 0). failure: when not NULL, kstv_local_generate streams the
 * pieces and then fails with this message. Clears the recorded prompts. */
KSTV_API void kstv_local_standin_script(int32_t available, const char* const* pieces, int32_t count,
                                        const char* failure);

/* The number of generations asked for since the last script, and the prompt of one of them
 * (copied like the runner's texts; returns its full length). */
KSTV_API int32_t kstv_local_standin_generations(void);
KSTV_API size_t kstv_local_standin_prompt(int32_t index, char* out, size_t out_len);
