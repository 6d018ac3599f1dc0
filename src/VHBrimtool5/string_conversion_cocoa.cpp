#include "string_conversion.h"

// C headers only: on macOS the library links no C++ runtime.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"

CFStringRef REALStringToCFString(REALstring value) {
  return static_cast<CFStringRef>(host::GetStringCFString(value));
}

REALstring CFStringToREALString(CFStringRef value) {
  if (!value) return nullptr;
  CFIndex length = CFStringGetLength(value);
  if (length < 1) return nullptr;
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
  if (size < 0 || size == LONG_MAX) return nullptr;

  // The reported maximum counts the text's bytes only: one more for the
  // terminating zero, or text that takes the whole maximum (three bytes for
  // every UTF-16 unit, as CJK text does) would not fit.
  CFIndex bufferSize = size + 1;
  char *buffer = static_cast<char *>(malloc(static_cast<size_t>(bufferSize)));
  if (!buffer) return nullptr;

  REALstring result = nullptr;
  if (CFStringGetCString(value, buffer, bufferSize, kCFStringEncodingUTF8)) {
    size_t count = strlen(buffer);
    if (count <= static_cast<size_t>(INT_MAX)) {
      result = host::BuildStringWithEncoding(buffer, static_cast<int>(count), kEncodingUTF8);
    }
  }
  free(buffer);
  return result;
}
