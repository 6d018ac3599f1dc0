// A shared library that is no plugin: it exports no REALPluginMain.
extern "C" __attribute__((visibility("default"))) int NotAPlugin() { return 1; }
