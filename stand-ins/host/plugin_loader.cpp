// Loading a plugin library as the host does, and starting it with the
// stand-in host's resolver.
#include "plugin_loader.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
// winuser.h maps RegisterClass to RegisterClassA/W, which would rename the host's member.
#undef RegisterClass
#else
#include <dlfcn.h>
#endif

#include "standin_host.h"

namespace standin {

PluginLibrary::PluginLibrary(const std::string &path) {
#if defined(_WIN32)
  handle_ = reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
  if (!handle_) error_ = path + ": LoadLibrary failed with error " + std::to_string(GetLastError());
#else
  // RTLD_NOW binds functions at load, so an unresolved one fails here with a message and not later
  // at its first call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded
  // afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char *why = dlerror();
    error_ = why ? why : path + ": cannot be loaded";
  }
#endif
}

PluginLibrary::~PluginLibrary() {
  // After a failed load there is nothing to close. After a good one, addresses obtained from
  // Symbol must not be used past this point.
  if (!handle_) return;
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void *PluginLibrary::Symbol(const char *name) const {
  if (!handle_) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

bool Plugin::Main() const { return Main(&Host::Resolve); }

bool Plugin::Main(REALResolver resolver) const {
  auto main = reinterpret_cast<void (*)(REALResolver)>(Symbol("REALPluginMain"));
  // PluginLibrary also gives a null symbol when the load failed, so false covers that case as
  // well.
  if (!main) return false;
  main(resolver);
  return true;
}

namespace {

std::string LibraryPath(const char *variable, const char *builtIn, const std::string &name) {
  // The environment is read at each call and wins over the built-in directory: with the variable
  // set to "/tmp/p", the name "Demo" becomes "/tmp/p/Demo.so", or ".dll" on Windows.
  const char *dir = std::getenv(variable);
  std::string base = dir ? dir : builtIn;
#if defined(_WIN32)
  return base + "/" + name + ".dll";
#else
  return base + "/" + name + ".so";
#endif
}

}  // namespace

std::string PluginPath(const std::string &name) {
#if defined(VH_DEFAULT_PLUGIN_DIR)
  return LibraryPath("VH_PLUGIN_DIR", VH_DEFAULT_PLUGIN_DIR, name);
#else
  return LibraryPath("VH_PLUGIN_DIR", ".", name);
#endif
}

std::string StandinBuildPath(const std::string &name) {
#if defined(VH_DEFAULT_STANDIN_PLUGIN_DIR)
  return LibraryPath("VH_STANDIN_PLUGIN_DIR", VH_DEFAULT_STANDIN_PLUGIN_DIR, name);
#else
  return LibraryPath("VH_STANDIN_PLUGIN_DIR", ".", name);
#endif
}

}  // namespace standin
