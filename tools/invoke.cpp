// Calling a registered function whose signature is known only from its
// declaration line.
//
// With libffi (the native build) any shape is called exactly as the platform's
// C calling convention wants it. Cross builds for ARM have no libffi here;
// they use a fixed set of call shapes instead: every whole-number, Boolean and
// handle argument widened to one machine word, every Double in a floating-point
// register. That is exact on the hard-float ARM, AArch64 and x86-64 ABIs as
// long as all arguments travel in registers, which is what the shapes allow:
// up to 8 word arguments, or up to 4 words together with up to 2 Doubles.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "values.h"

#if defined(VH_HAVE_FFI)
#include <ffi.h>
#endif

namespace xojohost {
namespace {

bool IsWordResult(Type t) { return t != Type::Double && t != Type::None; }

// Reads a word-sized raw result as a value of the declared type: only the
// type's own bits count (a Boolean is one byte, Int32 four).
void ReadWord(uintptr_t raw, Type type, Value *out) {
  out->type = type;
  switch (type) {
    case Type::Integer:
      out->integer = static_cast<intptr_t>(raw);
      break;
    case Type::Int32:
      out->integer = static_cast<int32_t>(static_cast<uint32_t>(raw));
      break;
    case Type::Int16:
      out->integer = static_cast<int16_t>(static_cast<uint16_t>(raw));
      break;
    case Type::Boolean:
      out->integer = static_cast<uint8_t>(raw) != 0 ? 1 : 0;
      break;
    case Type::String:
      out->text = reinterpret_cast<REALstring>(raw);
      break;
    default:
      out->object = reinterpret_cast<REALobject>(raw);
      break;
  }
}

intptr_t AsWord(const Value &v) {
  switch (v.type) {
    case Type::String:
      return reinterpret_cast<intptr_t>(v.text);
    case Type::MemoryBlock:
    case Type::Window:
    case Type::Point:
    case Type::Unsupported:
      return reinterpret_cast<intptr_t>(v.object);
    default:
      return static_cast<intptr_t>(v.integer);
  }
}

#if defined(VH_HAVE_FFI)

ffi_type *FfiType(Type t) {
  switch (t) {
    case Type::None:
      return &ffi_type_void;
    case Type::Integer:
      return sizeof(RBInteger) == 8 ? &ffi_type_sint64 : &ffi_type_sint32;
    case Type::Int32:
      return &ffi_type_sint32;
    case Type::Int16:
      return &ffi_type_sint16;
    case Type::Double:
      return &ffi_type_double;
    case Type::Boolean:
      return &ffi_type_sint32;  // passed as a 32-bit 0 or 1; read back as one byte
    default:
      return &ffi_type_pointer;
  }
}

bool Call(const void *function, const std::vector<Value> &args, Type result, Value *out,
          std::string *why) {
  union Slot {
    int64_t i64;
    int32_t i32;
    int16_t i16;
    double d;
    void *p;
  };
  std::vector<ffi_type *> types;
  std::vector<Slot> slots(args.size());
  std::vector<void *> pointers;
  for (size_t i = 0; i < args.size(); ++i) {
    const Value &a = args[i];
    Slot &s = slots[i];
    std::memset(&s, 0, sizeof s);
    ffi_type *t = FfiType(a.type);
    if (t == &ffi_type_double) {
      s.d = a.real;
    } else if (t == &ffi_type_pointer) {
      s.p = reinterpret_cast<void *>(AsWord(a));
    } else if (t == &ffi_type_sint64) {
      s.i64 = a.integer;
    } else if (t == &ffi_type_sint32) {
      s.i32 = static_cast<int32_t>(a.integer);
    } else {
      s.i16 = static_cast<int16_t>(a.integer);
    }
    types.push_back(t);
    pointers.push_back(&s);
  }
  ffi_type *resultType = result == Type::Boolean ? &ffi_type_uint8 : FfiType(result);
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(args.size()), resultType,
                   types.data()) != FFI_OK) {
    *why = "libffi cannot describe this call";
    return false;
  }
  // libffi widens every integral result to at least an ffi_arg.
  union {
    ffi_arg word;
    double d;
    void *p;
  } raw;
  std::memset(&raw, 0, sizeof raw);
  ffi_call(&cif, reinterpret_cast<void (*)(void)>(const_cast<void *>(function)), &raw,
           pointers.data());
  if (result == Type::Double) {
    out->type = Type::Double;
    out->real = raw.d;
  } else if (IsWordResult(result)) {
    uintptr_t word = resultType == &ffi_type_pointer ? reinterpret_cast<uintptr_t>(raw.p)
                                                     : static_cast<uintptr_t>(raw.word);
    ReadWord(word, result, out);
  } else {
    out->type = Type::None;
  }
  return true;
}

#else  // fixed call shapes

using W = intptr_t;
constexpr size_t kMaxWords = 8;
constexpr size_t kMaxWordsWithDoubles = 4;
constexpr size_t kMaxDoubles = 2;

template <size_t>
using WordT = W;
template <size_t>
using DoubleT = double;

template <typename R, size_t... I, size_t... J>
R CallShape(const void *function, const W *w, const double *d, std::index_sequence<I...>,
            std::index_sequence<J...>) {
  using Fn = R (*)(WordT<I>..., DoubleT<J>...);
  return reinterpret_cast<Fn>(const_cast<void *>(function))(w[I]..., d[J]...);
}

template <typename R, size_t NW, size_t ND>
R CallWith(const void *function, const W *w, const double *d) {
  return CallShape<R>(function, w, d, std::make_index_sequence<NW>(), std::make_index_sequence<ND>());
}

template <typename R, size_t NW, size_t ND>
R DispatchDoubles(size_t nd, const void *function, const W *w, const double *d) {
  if (nd == ND) return CallWith<R, NW, ND>(function, w, d);
  if constexpr (ND < kMaxDoubles) return DispatchDoubles<R, NW, ND + 1>(nd, function, w, d);
  return R();
}

template <typename R, size_t NW>
R Dispatch(size_t nw, size_t nd, const void *function, const W *w, const double *d) {
  if (nw == NW) return DispatchDoubles<R, NW, 0>(nd, function, w, d);
  if constexpr (NW < kMaxWords) return Dispatch<R, NW + 1>(nw, nd, function, w, d);
  return R();
}

bool Call(const void *function, const std::vector<Value> &args, Type result, Value *out,
          std::string *why) {
  std::array<W, kMaxWords> words{};
  std::array<double, kMaxDoubles> doubles{};
  size_t nw = 0, nd = 0;
  for (const Value &a : args) {
    if (a.type == Type::Double) {
      if (nd == kMaxDoubles) nd = kMaxDoubles + 1;
      else doubles[nd++] = a.real;
    } else {
      if (nw == kMaxWords) nw = kMaxWords + 1;
      else words[nw++] = AsWord(a);
    }
  }
  if (nw > kMaxWords || nd > kMaxDoubles || (nd > 0 && nw > kMaxWordsWithDoubles)) {
    *why = "this build (without libffi) cannot make a call of that shape";
    return false;
  }
  if (result == Type::Double) {
    out->type = Type::Double;
    out->real = Dispatch<double, 0>(nw, nd, function, words.data(), doubles.data());
  } else {
    // A function without a result leaves the result register as it is; it is
    // not read then.
    W raw = Dispatch<W, 0>(nw, nd, function, words.data(), doubles.data());
    if (IsWordResult(result)) {
      ReadWord(static_cast<uintptr_t>(raw), result, out);
    } else {
      out->type = Type::None;
    }
  }
  return true;
}

#endif

}  // namespace

bool Invoke(const void *function, const std::vector<Value> &args, Type result, Value *out,
            std::string *why) {
  if (!function) {
    *why = "the member has no function";
    return false;
  }
  return Call(function, args, result, out, why);
}

}  // namespace xojohost
