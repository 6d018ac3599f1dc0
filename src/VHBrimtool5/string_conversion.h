// Host strings to CoreFoundation strings and back, as UTF-8.
#pragma once

#include "corefoundation_seam.h"
#include "plugin_abi.h"

// The CoreFoundation string the host gives for `value` ("REALGetStringCFString"),
// owned by the caller, who releases it with CFRelease; null when the host has
// no such entry or gives none.
CFStringRef REALStringToCFString(REALstring value);

// A new host string of `value`'s UTF-8 bytes, up to its first U+0000; null (the
// empty string) for a null or empty `value` or when the text cannot be had.
// `value` is borrowed.
REALstring CFStringToREALString(CFStringRef value);
