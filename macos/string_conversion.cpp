#include "string_conversion.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host.h"

namespace {

// "REALGetStringCFString", kept once the host answers with an address.
REALGetStringCFStringFn gGetStringCFString = nullptr;

}  // namespace

CFStringRef REALStringToCFString(REALstring value) {
  if (!gGetStringCFString) {
    gGetStringCFString =
        reinterpret_cast<REALGetStringCFStringFn>(host::HCallResolver("REALGetStringCFString"));
    if (!gGetStringCFString) return nullptr;
  }
  return static_cast<CFStringRef>(gGetStringCFString(value, 0));
}

REALstring CFStringToREALString(CFStringRef value) {
  if (!value) return nullptr;
  CFIndex length = CFStringGetLength(value);
  if (length < 1) return nullptr;
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
  if (size < 0 || size == std::numeric_limits<CFIndex>::max()) return nullptr;

  // The reported maximum counts the text's bytes only: one more for the
  // terminating zero, or text that takes the whole maximum (three bytes for
  // every UTF-16 unit, as CJK text does) would not fit.
  CFIndex bufferSize = size + 1;
  char *buffer = static_cast<char *>(std::malloc(static_cast<size_t>(bufferSize)));
  if (!buffer) return nullptr;

  REALstring result = nullptr;
  if (CFStringGetCString(value, buffer, bufferSize, kCFStringEncodingUTF8)) {
    size_t count = std::strlen(buffer);
    if (count <= static_cast<size_t>(INT_MAX)) {
      result = host::BuildStringWithEncoding(buffer, static_cast<int>(count), kEncodingUTF8);
    }
  }
  std::free(buffer);
  return result;
}
