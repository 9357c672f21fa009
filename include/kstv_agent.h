/*
 * kstv_agent.h: command agents, which turn a typed request into a command without a model.
 *
 * A program registers one agent per command id with comma-separated trigger phrases in any of
 * its languages and a description. A request resolves to the agent whose phrases it contains
 * best, with an argument taken from the request (a quoted text, a cell reference or the words no
 * phrase matched) and a confidence from 0 to 1.
 *
 * Matching works on words: runs of ASCII letters and digits, with the Spanish accented letters,
 * ñ and ü folded to ASCII and letters compared without case; "$" and "%" are words of their own,
 * every other byte separates. A phrase matches when each of its words occurs in the request, in
 * any order. A matching phrase of one word scores 2, one of n words 3 × n; the highest total wins,
 * and on equal totals the agent registered first. Text inside double quotes takes no part.
 *
 * Nothing here reports an error; a NULL registry makes every call do nothing and return 0. Text is
 * UTF-8; output text is cut to capacity - 1 bytes (at a character boundary) and zero-terminated,
 * and a NULL buffer or a zero capacity skips that copy only.
 *
 * A registry has no lock: resolves may run on several threads at once, but registering must not
 * overlap any other call on the same registry.
 */
#ifndef KSTV_AGENT_H
#define KSTV_AGENT_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

typedef struct kstv_agent_registry kstv_agent_registry; /* plain pointer, created and freed here */

/* ---- The registry -------------------------------------------------------------------------- */

/* A new empty registry, or NULL when memory runs out. Free it with kstv_agent_destroy. */
KSTV_API kstv_agent_registry* kstv_agent_create(void);

/* Frees the registry. NULL does nothing. */
KSTV_API void kstv_agent_destroy(kstv_agent_registry* registry);

/* The number of agents registered. */
KSTV_API uint64_t kstv_agent_count(const kstv_agent_registry* registry);

/* Appends an agent for `command` (a second agent for a known id is appended too). `phrases` is
 * split at every comma; a piece without words is dropped, so an agent may never match. NULL
 * phrases or description count as empty; a NULL command does nothing. */
KSTV_API void kstv_agent_register(kstv_agent_registry* registry, const char* command, const char* phrases,
                                  const char* description);

/* Writes one line per agent, in registration order: command id, TAB, description, line feed.
 * Returns the length of the whole listing without a terminating zero, so a NULL buffer measures
 * it; 0 for an empty or NULL registry. */
KSTV_API size_t kstv_agent_list(const kstv_agent_registry* registry, char* buffer, size_t capacity);

/* ---- Resolving ----------------------------------------------------------------------------- */

/* 1 with the best agent's command id, its argument and the confidence; 0 when no phrase of any
 * agent matches. The argument is the text between the first two double quotes when the request
 * has them and it is not empty, else the first word shaped like a cell reference ("b12" gives
 * "B12"), else the words no matching phrase used, as typed, without stop words, joined by spaces.
 * The confidence is the share of the request's words, stop words aside, that matching phrases
 * used (1 when all are stop words). On 0 the confidence becomes 0 and the buffers stay as they
 * were; a NULL registry or request leaves the confidence untouched. `confidence` may be NULL. */
KSTV_API int32_t kstv_agent_resolve(const kstv_agent_registry* registry, const char* request, char* command,
                                    size_t command_capacity, char* argument, size_t argument_capacity,
                                    double* confidence);

#endif /* KSTV_AGENT_H */
