// An address that several threads read and write without a lock: a cached
// host entry or host method, which is the same whichever thread finds it, so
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
  constexpr SharedAddress(decltype(nullptr) = nullptr) : value_(nullptr) {}
  SharedAddress(const SharedAddress &) = delete;
  SharedAddress &operator=(const SharedAddress &) = delete;

  T Load() const { return __atomic_load_n(&value_, __ATOMIC_ACQUIRE); }
  void Store(T value) { __atomic_store_n(&value_, value, __ATOMIC_RELEASE); }

 private:
  T value_;
};
