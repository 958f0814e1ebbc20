/*
 * Generates C functions that stand in for a library's own, so callers use the normal header while
 * the library is opened at run time. Signature takes the declared function type apart, TS_SIG and
 * TS_ARG pick the return and parameter types from it, and TS_REAL fetches the real address once
 * into a static local. Each TS_ENTRY_POINTn macro joins these into one definition that passes its
 * arguments on unchanged. The library's header must be included before a macro is used, because
 * the types come from its declaration.
 */
#pragma once
// Forwarders for the entry points of a library opened on first use (front_libs.h). Each
// defines the function the library's header declares, with that declaration's own types, and
// calls the real one, looked up on the first call:
//
//   TS_ENTRY_POINT2(Library::Sdl, SDL_GetWindowSize, ...)  — the number is the arity, checked
//   against the declaration at compile time.
#include <cstddef>
#include <tuple>

#include "platform/front_libs/front_libs.h"

namespace ts::frontlibs {

// Left undefined, so a type that the specialisation below doesn't match fails to compile. That
// includes C functions with a trailing "...", whose arguments couldn't be forwarded this way.
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Return = R;
    // Counts from zero. For int (*)(char*, float), Arg<0> is char*, Arg<1> is float and arity is
    // 2; an index past the end is a compile error.
    template <std::size_t I>
    using Arg = std::tuple_element_t<I, std::tuple<A...>>;
    static constexpr std::size_t arity = sizeof...(A);
};

}  // namespace ts::frontlibs

// decltype doesn't evaluate its operand, so naming the function here only reads its type and makes
// no call.
#define TS_SIG(fn) ::ts::frontlibs::Signature<decltype(&::fn)>
// The template keyword tells the parser that Arg is a member template, which it needs when the
// type before it is dependent.
#define TS_ARG(fn, i) TS_SIG(fn)::template Arg<i>
// The static is initialised when control first reaches it, and the language makes other threads
// wait until that is done; later calls reuse the pointer. The lookup must not call the same
// forwarder again, since re-entering a static's initialisation is undefined. The cast restores the
// declared type, so the call follows the header's signature. #fn gives the name to look up as
// text; as fn arrives through another macro, a name that is itself a macro is expanded first.
#define TS_REAL(lib, fn, n)                                                          \
    static_assert(TS_SIG(fn)::arity == n, #fn " takes another number of arguments"); \
    static const auto real = reinterpret_cast<decltype(&::fn)>(                      \
        ::ts::frontlibs::entry(::ts::frontlibs::Library::lib, #fn))

// Use these at namespace scope, as a linkage specification isn't allowed inside a function. extern
// "C" gives the definition the same unmangled symbol that the header declares. Returning the call
// directly also works for void functions, so they need no separate macro.
#define TS_ENTRY_POINT0(lib, fn)         \
    extern "C" TS_SIG(fn)::Return fn() { \
        TS_REAL(lib, fn, 0);             \
        return real();                   \
    }
// Parameter types come from the declaration, so a changed header changes the forwarder with it,
// while a changed parameter count stops the build.
#define TS_ENTRY_POINT1(lib, fn)                         \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0) { \
        TS_REAL(lib, fn, 1);                             \
        return real(a0);                                 \
    }
#define TS_ENTRY_POINT2(lib, fn)                                           \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1) { \
        TS_REAL(lib, fn, 2);                                               \
        return real(a0, a1);                                               \
    }
// The number appears in three places that must agree: the parameter list, the count given to
// TS_REAL and the arguments of the real call. Here they are a0 to a2, 3, and a0 to a2 again. The
// assert compares only the count with the declaration; swapped arguments of convertible types
// would still compile.
#define TS_ENTRY_POINT3(lib, fn)                                                             \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2) { \
        TS_REAL(lib, fn, 3);                                                                 \
        return real(a0, a1, a2);                                                             \
    }
#define TS_ENTRY_POINT4(lib, fn)                                                           \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2, \
                                     TS_ARG(fn, 3) a3) {                                   \
        TS_REAL(lib, fn, 4);                                                               \
        return real(a0, a1, a2, a3);                                                       \
    }
#define TS_ENTRY_POINT5(lib, fn)                                                           \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2, \
                                     TS_ARG(fn, 3) a3, TS_ARG(fn, 4) a4) {                 \
        TS_REAL(lib, fn, 5);                                                               \
        return real(a0, a1, a2, a3, a4);                                                   \
    }
#define TS_ENTRY_POINT6(lib, fn)                                                             \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2,   \
                                     TS_ARG(fn, 3) a3, TS_ARG(fn, 4) a4, TS_ARG(fn, 5) a5) { \
        TS_REAL(lib, fn, 6);                                                                 \
        return real(a0, a1, a2, a3, a4, a5);                                                 \
    }
#define TS_ENTRY_POINT7(lib, fn)                                                           \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2, \
                                     TS_ARG(fn, 3) a3, TS_ARG(fn, 4) a4, TS_ARG(fn, 5) a5, \
                                     TS_ARG(fn, 6) a6) {                                   \
        TS_REAL(lib, fn, 7);                                                               \
        return real(a0, a1, a2, a3, a4, a5, a6);                                           \
    }
// Arities have a macro each, and an eight-argument function would need one in this same shape.
#define TS_ENTRY_POINT9(lib, fn)                                                             \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2,   \
                                     TS_ARG(fn, 3) a3, TS_ARG(fn, 4) a4, TS_ARG(fn, 5) a5,   \
                                     TS_ARG(fn, 6) a6, TS_ARG(fn, 7) a7, TS_ARG(fn, 8) a8) { \
        TS_REAL(lib, fn, 9);                                                                 \
        return real(a0, a1, a2, a3, a4, a5, a6, a7, a8);                                     \
    }
// Indexes run from 0 to 9, one less than the arity passed to TS_REAL.
#define TS_ENTRY_POINT10(lib, fn)                                                          \
    extern "C" TS_SIG(fn)::Return fn(TS_ARG(fn, 0) a0, TS_ARG(fn, 1) a1, TS_ARG(fn, 2) a2, \
                                     TS_ARG(fn, 3) a3, TS_ARG(fn, 4) a4, TS_ARG(fn, 5) a5, \
                                     TS_ARG(fn, 6) a6, TS_ARG(fn, 7) a7, TS_ARG(fn, 8) a8, \
                                     TS_ARG(fn, 9) a9) {                                   \
        TS_REAL(lib, fn, 10);                                                              \
        return real(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);                               \
    }
