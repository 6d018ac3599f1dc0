// A plugin that is the x86_64 image of a Mach-O library, loaded with
// macho::Image and bound through a resolver: the Mach-O counterpart of
// standin::PluginLibrary.
#pragma once

#include <memory>
#include <string>

#include "macho_image.h"
#include "standin_host.h"

namespace standin {

class MachOPlugin : public Plugin {
 public:
  MachOPlugin(const std::string &path, const macho::Resolver &resolver);

  bool Loaded() const override { return image_ != nullptr; }
  const std::string &Error() const override { return error_; }
  // A C name is exported with a leading underscore ("_REALPluginMain").
  void *Symbol(const char *name) const override;

 private:
  std::string error_;  // before image_: the load writes it
  std::unique_ptr<macho::Image> image_;
};

}  // namespace standin
