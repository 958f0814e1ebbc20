// The C++20 library pieces the game uses that the web build's libc++ 13 (emscripten 3.1.6)
// lacks, with the standard's own names and meanings, and one Linux call its C library lacks; read
// before every source of the web build.
// Each is defined only where the library has none, so a newer emscripten uses its own.
#pragma once
#ifdef __cplusplus
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
// As the standard's: the new object (or array) is default-initialised, so its bytes are not
// written before the caller writes them.
template <class T>
requires(!is_array_v<T>) unique_ptr<T> make_unique_for_overwrite() {
    return unique_ptr<T>(new T);
}
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
// Floating-point from_chars and to_chars (libc++ has them from version 17).
namespace ts_charconv {

// The subject sequence from_chars takes in its general format: an optional '-', then "inf",
// "infinity", "nan", "nan(chars)" in any case, or digits with an optional point and exponent.
// Unlike strtod, no leading space, no '+', no hexadecimal.
inline const char* subjectEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto word = [&](const char* w) {
        const char* q = p;
        for (; *w; ++w, ++q)
            if (q == last || (*q | 0x20) != *w) return static_cast<const char*>(nullptr);
        return q;
    };
    if (const char* q = word("infinity")) return q;
    if (const char* q = word("inf")) return q;
    if (const char* q = word("nan")) {
        if (q != last && *q == '(') {
            const char* r = q + 1;
            while (r != last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
            if (r != last && *r == ')') return r + 1;
        }
        return q;
    }
    const char* digitsStart = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    bool any = p != digitsStart;
    if (p != last && *p == '.') {
        const char* f = ++p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        any = any || p != f;
    }
    if (!any) return nullptr;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        const char* d = e;
        while (e != last && *e >= '0' && *e <= '9') ++e;
        if (e != d) p = e;
    }
    return p;
}

// musl's strtod and strtof round correctly, as from_chars must.
template <class F>
from_chars_result parse(const char* first, const char* last, F& value) {
    const char* end = subjectEnd(first, last);
    if (!end) return {first, errc::invalid_argument};
    const string text(first, end);
    errno = 0;
    char* stop = nullptr;
    const F v = is_same_v<F, float> ? strtof(text.c_str(), &stop) : strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {end, errc::result_out_of_range};
    value = v;
    return {end, errc{}};
}

// The shortest decimal that reads back as the same value.
template <class F>
to_chars_result format(char* first, char* last, F value) {
    char buf[64];
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        const F back = is_same_v<F, float> ? strtof(buf, nullptr) : strtod(buf, nullptr);
        if (back == value || value != value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc{}};
}

}  // namespace ts_charconv

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return ts_charconv::parse(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return ts_charconv::parse(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return ts_charconv::format(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return ts_charconv::format(first, last, value);
}
#endif

}  // namespace std

// renameat2 with RENAME_NOREPLACE (a rename that never replaces what is there), which the data
// folder and the replay recorder use: emscripten's C library has no such call. A page is one
// process, so looking before the rename cannot race with another writer.
#if defined(__EMSCRIPTEN__) && !defined(RENAME_NOREPLACE)
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#define RENAME_NOREPLACE (1u << 0)
inline int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    struct stat st {};
    if ((flags & RENAME_NOREPLACE) && ::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDir, from, toDir, to);
}
#endif
#endif  // __cplusplus
