// Whether a test runs under valgrind.  Valgrind puts its own malloc and free
// in place of every other, the executable's own included, so a suite that
// counts or fails allocations through its own allocator sees none of the
// libraries' calls under it.  Such a suite skips its tests there with the
// reason, as it is not built at all with the sanitizers, which replace the
// allocator too.
#ifndef WYR_VALGRIND_H
#define WYR_VALGRIND_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define WYR_HAVE_VALGRIND_H 1
#endif

namespace wyrtest {

// Valgrind's client request where its header is installed; otherwise its
// preloaded objects, which every valgrind tool puts into LD_PRELOAD.
inline bool running_on_valgrind() {
#ifdef WYR_HAVE_VALGRIND_H
    if (RUNNING_ON_VALGRIND) {
        return true;
    }
#endif
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

} // namespace wyrtest

// In a test body or a fixture's SetUp: skips the test under valgrind.
#define WYR_SKIP_UNDER_VALGRIND()                                                                  \
    do {                                                                                           \
        if (wyrtest::running_on_valgrind()) {                                                      \
            GTEST_SKIP() << "valgrind's malloc and free take the place of this executable's "      \
                            "own, which then count and fail no allocation of the libraries";       \
        }                                                                                          \
    } while (0)

#endif // WYR_VALGRIND_H
