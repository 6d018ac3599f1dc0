// GCC's Objective-C runtime keeps a few blocks from each library load for
// good (tests/support/lsan.supp says the same for the test tier); with
// this, the leak checker of a sanitizer build knows it wherever the test runs.
extern "C" const char *__lsan_default_suppressions() { return "leak:libobjc.so\n"; }
