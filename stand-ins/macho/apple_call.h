// Calls from this machine's code into a Mach-O image's functions, with the
// arguments as Apple's callers pass them.
//
// Apple's conventions (arm64, x86_64 and i386 alike) have the caller extend
// an integer argument narrower than 32 bits (bool, char, short) to 32 bits,
// and Apple's compiled code relies on it: it adds or compares the whole
// register. System V and AAPCS64 leave those bits to the callee, and GCC's
// callers may leave them unset (on aarch64 `g((short)x)` passes x as it
// is). CallerExtended(fn) gives a function of fn's own signature that
// extends each such argument to 32 bits (sign or zero, by its type) and
// calls fn; a signature without narrow arguments gives fn itself. It is
// how the tests call a Mach-O image's plugin methods.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace macho {

namespace detail {

template <typename T>
constexpr bool kNarrow = std::is_integral<T>::value && sizeof(T) < 4;

// The 32-bit type Apple's caller passes a narrow argument as; any other as is.
template <typename T, bool = kNarrow<T>>
struct Widened {
  using type = T;
};
template <typename T>
struct Widened<T, true> {
  using type = std::conditional_t<std::is_signed<T>::value, int32_t, uint32_t>;
};

template <typename Fn>
struct Extending;

// One thunk per slot and signature: a slot holds the function its thunk
// calls, so each distinct target takes a slot of its own. The slots are
// reused in turn once all are taken (the tests load a library anew for each
// test, and a thunk is not kept from one library to another).
template <typename R, typename... A>
struct Extending<R (*)(A...)> {
  using Fn = R (*)(A...);
  using Wide = R (*)(typename Widened<A>::type...);
  static constexpr int kSlots = 64;
  static inline Fn targets[kSlots] = {};
  static inline int next = 0;

  template <int N>
  static R Thunk(A... arguments) {
    // The same function, called with the registers Apple's caller fills
    // (through void(*)(), the cast for a function of another signature).
    const Wide wide = reinterpret_cast<Wide>(reinterpret_cast<void (*)()>(targets[N]));
    return wide(static_cast<typename Widened<A>::type>(arguments)...);
  }
  template <int... N>
  static Fn ThunkOf(int slot, std::integer_sequence<int, N...>) {
    static constexpr Fn thunks[] = {&Thunk<N>...};
    return thunks[slot];
  }
  static Fn Make(Fn target) {
    if (!target) return nullptr;
    int slot = 0;
    while (slot < kSlots && targets[slot] != target) ++slot;
    if (slot == kSlots) {
      slot = next;
      next = (next + 1) % kSlots;
      targets[slot] = target;
    }
    return ThunkOf(slot, std::make_integer_sequence<int, kSlots>());
  }
};

}  // namespace detail

template <typename R, typename... A>
R (*CallerExtended(R (*fn)(A...)))(A...) {
  if constexpr ((detail::kNarrow<A> || ...)) {
    return detail::Extending<R (*)(A...)>::Make(fn);
  } else {
    return fn;
  }
}

}  // namespace macho
