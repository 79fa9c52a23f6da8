#pragma once
// A table entry kept narrower than the arithmetic that reads and writes it:
// Narrow<std::int8_t> is an int stored in one byte. Codes (lanes, turn types,
// stop reasons, flags) and link numbers take the smallest integer type that
// holds every value their writers give them; reading widens back to int, so
// every expression computes exactly as with an int table, and a vehicle row
// or a trip row takes fewer bytes.
//
// With VELM_CHECKED a store outside the narrow type's range stops the program
// naming the value and the type; otherwise a store is a plain narrowing move.
// Which values a table holds is noted at its declaration.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <type_traits>

namespace velm {

namespace detail {
[[noreturn]] inline void bad_narrow(long value, long lo, long hi) {
    std::fprintf(stderr, "narrowed entry: value %ld outside its type's %ld..%ld\n", value, lo, hi);
    std::fflush(stderr);
    std::terminate();
}
} // namespace detail

template <class S, class T = int> class Narrow {
    static_assert(std::is_integral_v<S> && std::is_integral_v<T> && sizeof(S) < sizeof(T),
                  "a narrowed entry keeps an integer in a smaller integer type");

  public:
    using value_type = T;
    static constexpr T kLo = std::numeric_limits<S>::min();
    static constexpr T kHi = std::numeric_limits<S>::max();

    Narrow() = default;
    explicit Narrow(T v) : v_(Bits{narrow(v)}) {}
            operator T() const { return static_cast<T>(static_cast<S>(v_)); }
    Narrow& operator=(T v) {
        v_ = Bits{narrow(v)};
        return *this;
    }
    Narrow& operator+=(T d) { return *this = static_cast<T>(*this) + d; }
    Narrow& operator-=(T d) { return *this = static_cast<T>(*this) - d; }

  private:
    static S narrow(T v) {
#ifdef VELM_CHECKED
        if (v < kLo || v > kHi) detail::bad_narrow(static_cast<long>(v), kLo, kHi);
#endif
        return static_cast<S>(v);
    }
    // Kept as an enumeration of S, not as S itself: an 8-bit character type
    // may alias any object, so the compiler would reload every table's
    // pointers after each store into a byte table.
    enum class Bits : S {};
    Bits v_{};
};

using Int8 = Narrow<std::int8_t>;   // an int in one byte: -128..127
using Int16 = Narrow<std::int16_t>; // an int in two bytes: -32768..32767

} // namespace velm
