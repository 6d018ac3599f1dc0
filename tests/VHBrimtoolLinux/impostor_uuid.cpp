// A library that exports the UUID engine's names with other behaviour, as a
// host process may already have loaded (a system UUID library, say). Every
// call is counted; none should ever come from the plugin.
#include <cstring>

#define IMPOSTOR extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int impostor_calls = 0;
}

struct uuid;

IMPOSTOR void uuid_generate_time(unsigned char *out) {
  ++impostor_calls;
  std::memset(out, 0xEE, 16);
}
IMPOSTOR void uuid_unparse(const unsigned char *, char *out) {
  ++impostor_calls;
  std::strcpy(out, "impostor-impostor-impostor-impostor");
}
IMPOSTOR void uuid_pack(const uuid *, unsigned char *out) {
  ++impostor_calls;
  std::memset(out, 0xEE, 16);
}
IMPOSTOR void uuid_unpack(const unsigned char *, uuid *record) {
  ++impostor_calls;
  std::memset(static_cast<void *>(record), 0xEE, 16);
}
