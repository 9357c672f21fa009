/*
 * kstv_net.h: downloading one https address to one file.
 *
 * The body is written into a sibling named as the destination with ".part" appended, and renamed
 * over the destination only when the whole body has arrived, so the destination holds either its
 * earlier content or the complete new body. Redirects are followed from http to https and within
 * one scheme; a redirect from https to http is not followed (its 3xx reply counts as the reply).
 * The final address must be https, and under KSTV_DOWNLOAD_TRUSTED_HOSTS its host must be one of
 * the model hub's hosts (a build setting) or a subdomain of one. TLS certificates are always
 * verified against the system's trusted authorities. The status, the final scheme and the host are
 * checked before the ".part" file is created.
 *
 * Results: 0 success, 1 failure with a message beginning "kstv_net: " cut to the caller's buffer
 * (at most err_len - 1 bytes and a zero; a NULL buffer or a zero length means no message). On
 * success the buffer keeps what the caller put there. This library does not use kstv_result.
 *
 * Calls are synchronous and keep no shared state: run them on a worker, any number at once.
 */
#ifndef KSTV_NET_H
#define KSTV_NET_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

/* Which final hosts a download accepts. */
typedef int32_t kstv_download_policy;
#define KSTV_DOWNLOAD_TRUSTED_HOSTS 0 /* https and a model-hub host or a subdomain of one */
#define KSTV_DOWNLOAD_ANY_HTTPS     1 /* https, any host */

/* Called on the downloading thread after each batch of body bytes (never before the first byte,
 * never for an empty body) with the bytes received so far and the reply's Content-Length (0 when
 * the reply has none); the last call reports the full total. Answer 0 to cancel the download. */
typedef int32_t (*kstv_download_progress_fn)(uint64_t received, uint64_t total, void* user);

/* Always 1: downloads are available on this build. */
KSTV_API int32_t kstv_net_available(void);

/* kstv_net_download_ex with KSTV_DOWNLOAD_TRUSTED_HOSTS. */
KSTV_API int32_t kstv_net_download(const char* url, const char* dest_path, kstv_download_progress_fn progress,
                                   void* user, char* err, size_t err_len);

/* Downloads url to dest_path (both UTF-8); progress may be NULL. Returns 0 when the destination
 * holds the whole body, else 1 with one of the messages:
 *   nothing touched (no connection, no file): "kstv_net: unknown download policy",
 *   "kstv_net: null url/dest", "kstv_net: bad URL" (not an http or https URL, a host above 255
 *   bytes or a path and query above 4095), "kstv_net: cannot open the HTTP client";
 *   the request: "kstv_net: connect failed", "kstv_net: request failed (no network?)" (also no
 *   reply within 30 s), "kstv_net: request failed (certificate not trusted)", "kstv_net: request
 *   failed (too many redirects)" (more than 10);
 *   the reply: "kstv_net: HTTP <code>" (a status outside 200 to 299, also a redirect that is not
 *   followed), "kstv_net: cannot verify final URL", "kstv_net: bad final URL",
 *   "kstv_net: refusing non-https final URL", "kstv_net: refusing untrusted final host";
 *   the body: "kstv_net: cannot create dest file", "kstv_net: read stalled" (no byte for 30 s),
 *   "kstv_net: read failed" (also a body shorter or longer than its Content-Length, or a chunked
 *   body cut off), "kstv_net: disk write failed", "kstv_net: cancelled",
 *   "kstv_net: rename .part failed".
 * After every failure from the connection on, the ".part" path is deleted (also a stale one left
 * by an earlier attempt) and the destination keeps its earlier content. The ".part" file is
 * created afresh, never written through an existing file or link of that name. */
KSTV_API int32_t kstv_net_download_ex(const char* url, const char* dest_path, kstv_download_progress_fn progress,
                                      void* user, char* err, size_t err_len, kstv_download_policy policy);

#endif /* KSTV_NET_H */
