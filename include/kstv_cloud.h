/*
 * kstv_cloud.h: answering a prompt with the cloud generation service.
 *
 * One call sends one generateContent request over HTTPS to the service host this build was made
 * for (TLS verified against the system's certificate authorities, the system's proxy settings
 * honoured) and hands the whole answer text to the caller's callback in one piece. Nothing is
 * kept between calls and nothing is written to disk or to any log.
 *
 * The key, looked up again on every call, is the first one found in:
 *   1. the environment variable KESTOVA_CLOUD_AI_KEY;
 *   2. the file "ak/cloud-ai-key.txt" in the folder of the running executable;
 *   3. the file "ak/cloud-ai-key.txt" under the working folder, read only when it is a regular
 *      file owned by the user and writable by nobody else (any other is skipped as absent).
 * A key text is either a key written between ">>>" and "<<<", or the first line that is not empty
 * and not a "#" comment, with quotes around the whole line and a leading "openai:", "google:",
 * "gemini:", "anthropic:" or "key:" label (any case) removed. No key is built in.
 * KESTOVA_CLOUD_AI_MODEL names the model when set and not empty ("gemini-2.5-flash" otherwise).
 * The key and the model name are percent-encoded into the request path; the key appears in no
 * message this library gives.
 *
 * Calls are independent and may run on several threads at once; each blocks its thread for the
 * whole exchange: at most 15 s to connect, and the transfer ends once it stalls for 60 s.
 */
#ifndef KSTV_CLOUD_H
#define KSTV_CLOUD_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"
#include "kstv_llm.h" /* kstv_text_fn */

/* 1 when a key is found (see above), else 0. Reads the environment and the key files each time. */
KSTV_API int32_t kstv_cloud_available(void);

/* Asks the service to answer `prompt`; a non-empty `context` (may be NULL) goes in front of it,
 * separated by two line feeds. On success returns 0 and calls on_text (may be NULL) exactly once,
 * on the calling thread, with the whole answer; its result is ignored and err is left untouched.
 * On failure returns 1 with a message in err (cut to err_len - 1 bytes and zero-terminated; err may
 * be NULL or err_len 0) and on_text is not called:
 *   "kstv_cloud: empty prompt", "kstv_cloud: no API key (set KESTOVA_CLOUD_AI_KEY or
 *   ak/cloud-ai-key.txt)", "kstv_cloud: request failed (offline?)" (no reply: name resolution,
 *   connection, TLS or sending failed), "kstv_cloud: read stalled" and "kstv_cloud: read failed"
 *   (the reply broke off), "kstv_cloud: reply too large" (above 16 MiB),
 *   "kstv_cloud: no text in response" (a success reply without answer text), and
 *   "kstv_cloud: HTTP <status>", followed by " — " and the service's explanation when it gave one. */
KSTV_API int32_t kstv_cloud_generate(const char* prompt, const char* context, kstv_text_fn on_text, void* user,
                                     char* err, size_t err_len);

#endif /* KSTV_CLOUD_H */
