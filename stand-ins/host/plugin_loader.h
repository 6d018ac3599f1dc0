// Loading a plugin library the way the host does, for tests and tools: the
// library is opened, its exports found by their C names, and REALPluginMain
// called with a resolver (the stand-in host's unless another is given).
#pragma once

#include <string>

#include "plugin_abi.h"

namespace standin {

// A loaded plugin, however it was loaded; unloaded when destroyed, so each
// load starts with fresh statics, unless the library keeps itself loaded (as
// a library with fork handlers does on Linux and macOS).
class Plugin {
 public:
  Plugin() = default;
  virtual ~Plugin() = default;
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;

  virtual bool Loaded() const = 0;
  virtual const std::string &Error() const = 0;
  // An exported C function or variable by its C name ("REALPluginMain").
  virtual void *Symbol(const char *name) const = 0;
  // Calls REALPluginMain with the stand-in host's resolver (or with
  // `resolver`); false when the plugin has no REALPluginMain.
  bool Main() const;
  bool Main(REALResolver resolver) const;
};

// Loads a plugin library the way the host does (dlopen / LoadLibrary).
class PluginLibrary : public Plugin {
 public:
  explicit PluginLibrary(const std::string &path);
  ~PluginLibrary() override;

  bool Loaded() const override { return handle_ != nullptr; }
  const std::string &Error() const override { return error_; }
  void *Symbol(const char *name) const override;

 private:
  void *handle_ = nullptr;
  std::string error_;
};

// Where the build put the plugins (set by the build for tests and tools;
// VH_PLUGIN_DIR overrides it).
std::string PluginPath(const std::string &name);
// Where the build put its test builds of a plugin against the project's
// stand-ins (VH_STANDIN_PLUGIN_DIR overrides it).
std::string StandinBuildPath(const std::string &name);

}  // namespace standin
