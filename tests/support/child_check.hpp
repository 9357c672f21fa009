// Checks inside a forked child of a test: a failed one prints the condition and a message on
// stderr and ends the child with 1, which the parent reads as its exit code.
#pragma once

#include <cstdio>
#include <cstdlib>

#define CHILD_CHECK(cond, ...)                                                     \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "%s:%d: failed: %s ", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                     \
            std::fprintf(stderr, "\n");                                            \
            std::exit(1);                                                          \
        }                                                                          \
    } while (0)
