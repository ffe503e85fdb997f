#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise found while fuzzing: say which and stop, so that libFuzzer keeps the input
// as a crash and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
