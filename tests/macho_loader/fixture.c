// A small macOS library for the Mach-O loader's tests: an initialiser, a
// table of pointers the loader must slide, a lazily bound call, a bound
// variable from another library and a C library call.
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
