/*
 * kstv_router.h: the model router, which picks the language model for one capability.
 *
 * A router keeps a list of models, each with a capability mask, a cloud flag, a score and an
 * enabled flag, and up to one pinned model per capability. Capabilities are the single bits 1, 2,
 * 4, 8 and 16; what each stands for is the caller's to say. A model can serve a capability when
 * its mask holds that bit, it is enabled, and it is not a cloud model unless the router allows
 * cloud models. A pick answers the pinned model when it can serve, else the best-scoring model
 * that can (the earliest added among equal scores).
 *
 * Nothing is persisted and nothing reports an error; a NULL router makes every call do nothing
 * (and kstv_router_pick return 0). Names are UTF-8 and compared byte for byte.
 *
 * A router has no lock: picks may overlap one another, but every other call changes the router
 * and must not overlap any call on it.
 */
#ifndef KSTV_ROUTER_H
#define KSTV_ROUTER_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

typedef struct kstv_router kstv_router; /* plain pointer, created and freed here */

/* A new router: no models, cloud models allowed, no pins. NULL only when memory runs out. */
KSTV_API kstv_router* kstv_router_create(void);

/* Frees the router. NULL does nothing. */
KSTV_API void kstv_router_destroy(kstv_router* router);

/* Adds a model, or, when one of that name exists, replaces its mask, flags and score in place
 * (its place in the list stays). Non-zero means true for the two flags. A NULL name does nothing. */
KSTV_API void kstv_router_add(kstv_router* router, const char* name, uint32_t capabilities, int32_t is_cloud,
                              int32_t score, int32_t enabled);

/* Enables or disables the model of that name; an unknown or NULL name does nothing. Models are
 * never removed, only disabled. */
KSTV_API void kstv_router_set_enabled(kstv_router* router, const char* name, int32_t enabled);

/* Sets whether cloud models may be picked (non-zero: yes). */
KSTV_API void kstv_router_set_cloud(kstv_router* router, int32_t allowed);

/* Pins the model of that name (which need not be known yet) for one capability bit; NULL or an
 * empty name clears the pin. A capability that is not a single bit of 1 to 16 does nothing. A pin
 * that cannot serve is passed over by a pick but stays stored. */
KSTV_API void kstv_router_pin(kstv_router* router, int32_t capability, const char* name);

/* 1 with the picked model's name in `buffer` (cut to capacity - 1 bytes and zero-terminated; a
 * NULL buffer or zero capacity skips the copy); 0 when no model can serve the capability or the
 * capability is not a single bit of 1 to 16. */
KSTV_API int32_t kstv_router_pick(const kstv_router* router, int32_t capability, char* buffer, size_t capacity);

#endif /* KSTV_ROUTER_H */
