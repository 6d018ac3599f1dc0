// A small macOS library for the Mach-O loader's tests: an initialiser, a
// table of pointers the loader must slide, a lazily bound call, a bound
// variable from another library and C library calls.
typedef unsigned long size_t;

size_t strlen(const char *text);       // libSystem, called through a stub
extern int fixture_host_add(int a, int b);  // libfixturehost, called through a stub
extern int fixture_host_base;          // libfixturehost, a variable bound through the GOT
extern int fixture_host_optional __attribute__((weak_import));  // libfixturehost, weak

#define EXPORT __attribute__((visibility("default")))

static int started;
static int calls;
// Pointers into the image: each one needs the slide added.
EXPORT const char *fixture_words[] = {"zero", "one", "three"};

// Runs after every import is bound.
__attribute__((constructor)) static void Start(void) { started = fixture_host_add(40, 2); }

EXPORT int fixture_started(void) { return started; }
EXPORT size_t fixture_word_length(int i) { return strlen(fixture_words[i]); }
EXPORT int fixture_add(int a, int b) { return fixture_host_add(a, b) + fixture_host_base; }
EXPORT int fixture_next_call(void) { return ++calls; }
EXPORT int fixture_optional(void) { return &fixture_host_optional ? fixture_host_optional : -1; }

// Apple's arm64 conventions, where they differ from Linux's, as Apple's
// compiler follows them (built for every architecture alike):
// - a variadic argument goes on the stack: open's mode, which the loader's
//   libSystem shim must read from there;
int open(const char *path, int flags, ...);  // libSystem
EXPORT int fixture_create(const char *path) {
  return open(path, 0x0200 | 0x0800 | 0x0001, 0640);  // macOS's O_CREAT | O_EXCL | O_WRONLY
}
// - the caller extends an argument narrower than 32 bits, and the callee
//   adds the registers as they come;
EXPORT int fixture_widen(signed char c, unsigned short s) { return c + s; }
// - x18 is the platform's: Apple's code never uses it, however many
//   registers a function wants.
EXPORT unsigned long fixture_busy(unsigned long seed) {
  volatile unsigned long rounds = 8;
  unsigned long v[28];
  for (int i = 0; i < 28; ++i) v[i] = seed * (unsigned long)(i + 3);
  for (unsigned long r = 0; r < rounds; ++r) {
#pragma clang loop unroll(full)
    for (int i = 0; i < 28; ++i) v[i] = v[i] * 31 + v[(i + 7) % 28] + r;
  }
  unsigned long sum = 0;
  for (int i = 0; i < 28; ++i) sum ^= v[i];
  return sum;
}
