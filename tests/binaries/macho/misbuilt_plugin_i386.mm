// A 32-bit macOS library with the faults the Mach-O check looks for in one:
// Objective-C metadata (a message expression: a selector reference for the
// runtime to read), an import called through the linker's stubs, and a
// second export. check_macho_rejects_test.sh builds it without the
// toolchain's launcher, for too new a macOS.
__attribute__((objc_root_class)) @interface Tile
- (void)display;
@end

extern "C" {
unsigned long strlen(const char *text);

__attribute__((visibility("default"))) unsigned long REALPluginMain(Tile *tile) {
  [tile display];
  return strlen("x");
}
__attribute__((visibility("default"))) int Extra() { return 1; }
}
