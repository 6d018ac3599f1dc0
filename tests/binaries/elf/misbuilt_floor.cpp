// A library built without the glibc floor: dlopen binds to the build's
// newest version of it (GLIBC_2.34 with Debian 12's glibc), and an
// out-of-line std::string member to libstdc++'s GLIBCXX_3.4.21 (GCC 5). The
// glibc floor check must refuse both.
#include <dlfcn.h>

#include <string>

extern "C" __attribute__((visibility("default"))) int MisbuiltOpen(const char *name) {
  std::string path = "/nonexistent/";
  path.append(name);
  void *library = dlopen(path.c_str(), RTLD_NOW);
  return library ? 1 : static_cast<int>(path.size());
}
