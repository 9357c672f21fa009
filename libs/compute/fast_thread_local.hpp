// Thread-local variables that every sheet call touches. The library is linked by its programs,
// never loaded late, so these live in the threads' initial storage and each use is a plain load
// instead of a call into the dynamic loader.
#pragma once

#define KSTV_FAST_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
