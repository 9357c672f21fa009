/*
 * kstv_assist.h: one assistant request, answered by the first of four tiers that can serve it.
 *
 * The tiers, in order: a command agent whose confidence is at least 0.6 (kstv_agent.h), a learned
 * command whose confidence is at least 0.7 (kstv_learn.h), then text generation by the local
 * model (kstv_local.h) and by the cloud service (kstv_cloud.h), the cloud first when asked. The
 * first two give a command id for the caller to run; the generation tiers stream the answer to
 * the caller's callback. The local model sees at most the first 12000 bytes of the context (cut
 * at a character boundary), two line feeds and the question; the cloud gets the whole context.
 *
 * Results: 0 when a tier served the request, 1 when none did, with the first tier failure (or
 * "kstv_assist: no tier could serve the request", followed by " (cloud disabled)" when the cloud
 * was not allowed) in err. Text copied out is cut to capacity - 1 bytes and zero-terminated.
 *
 * The front keeps no state and takes no lock. It runs on the caller's thread (a worker, in the
 * programs) and calls on_text there. The registry and the learn store are only read: the caller
 * must not change them (register, teach, load) while a request that uses them runs.
 */
#ifndef KSTV_ASSIST_H
#define KSTV_ASSIST_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_agent.h"
#include "kstv_common.h"
#include "kstv_learn.h"
#include "kstv_llm.h" /* kstv_text_fn */

/* The tier that served a request. */
typedef int32_t kstv_assist_tier;
#define KSTV_ASSIST_TIER_NONE  0
#define KSTV_ASSIST_TIER_AGENT 1
#define KSTV_ASSIST_TIER_LEARN 2
#define KSTV_ASSIST_TIER_LOCAL 3
#define KSTV_ASSIST_TIER_CLOUD 4

/* Request flags; other bits are ignored. */
#define KSTV_ASSIST_ALLOW_CLOUD 1 /* the cloud tier may take part */
#define KSTV_ASSIST_CLOUD_FIRST 2 /* the cloud tier goes before the local one */

/* Answers `question` (NULL counts as empty) with `context` (may be NULL or empty) through the
 * tiers. `registry` and `store` may be NULL (no agent or learned tier). On entry 0 goes to
 * out_tier and "" to out_command and err (each when given; any may be NULL or of capacity 0).
 *   agent or learned command: 0, out_tier 1 or 2, the command id in out_command, on_text unused;
 *   local model: 0, out_tier 3, on_text gets each piece as generated (its 0 answer stops it);
 *   cloud: 0, out_tier 4, on_text gets the whole answer once;
 *   none: 1, out_tier 0, the message in err; on_text may already have had pieces from a tier
 *   that failed afterwards. */
KSTV_API int32_t kstv_assist_ask2(const kstv_agent_registry* registry, const kstv_learn* store, const char* question,
                                  const char* context, int32_t flags, int32_t* out_tier, char* out_command,
                                  size_t out_command_len, kstv_text_fn on_text, void* user, char* err,
                                  size_t err_len);

/* kstv_assist_ask2 with flags KSTV_ASSIST_ALLOW_CLOUD when cloud_allowed is non-zero, else 0
 * (the local model is then tried before the cloud). */
KSTV_API int32_t kstv_assist_ask(const kstv_agent_registry* registry, const kstv_learn* store, const char* question,
                                 const char* context, int32_t cloud_allowed, int32_t* out_tier, char* out_command,
                                 size_t out_command_len, kstv_text_fn on_text, void* user, char* err, size_t err_len);

#endif /* KSTV_ASSIST_H */
