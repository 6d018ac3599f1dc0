// An address (or a flag) that several threads read and write without a
// lock: a kept host entry or host method, which is the same whichever thread finds it, so
// two threads that both find it empty and both look it up do no harm. Loads
// acquire and stores release, so a thread that sees the address also sees
// what was written before it was stored.
//
// Built on the compiler's atomic builtins (GCC, clang, MinGW) rather than
// <atomic>: the macOS library links no C++ runtime and is compiled without
// the C++ library's headers.
#pragma once

template <typename T>
class SharedAddress {
 public:
  constexpr SharedAddress(decltype(nullptr) = nullptr) : value_() {}
  constexpr SharedAddress(T value) : value_(value) {}
  SharedAddress(const SharedAddress &) = delete;
  SharedAddress &operator=(const SharedAddress &) = delete;

  T Load() const { return __atomic_load_n(&value_, __ATOMIC_ACQUIRE); }
  void Store(T value) { __atomic_store_n(&value_, value, __ATOMIC_RELEASE); }
  T Exchange(T value) { return __atomic_exchange_n(&value_, value, __ATOMIC_ACQ_REL); }
  // Stores `desired` if the value is `expected`; else loads it into `expected`.
  bool CompareExchange(T &expected, T desired) {
    return __atomic_compare_exchange_n(&value_, &expected, desired, false, __ATOMIC_ACQ_REL,
                                       __ATOMIC_ACQUIRE);
  }

 private:
  T value_;
};
