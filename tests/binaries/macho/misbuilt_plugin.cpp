// A macOS library with the faults the Mach-O check looks for: a second
// export, an import from the wrong framework and one that is not allowed at
// all. check_macho_rejects_test.sh links it against a sysroot whose stubs
// make those imports possible, unsigned and for too new a macOS.
extern "C" {
void CFRelease(const void *object);
char *getenv(const char *name);

__attribute__((visibility("default"))) void REALPluginMain(void *) { CFRelease(getenv("HOME")); }
__attribute__((visibility("default"))) int Extra() { return 1; }
}
