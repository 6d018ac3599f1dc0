/*
 * Loads the image while constructing and looks symbols up in it, answering null after a failed
 * load.
 */
#include "macho_plugin.h"

namespace standin {

MachOPlugin::MachOPlugin(const std::string &path, const macho::Resolver &resolver)
    : image_(macho::Image::Load(path, resolver, &error_)) {}

void *MachOPlugin::Symbol(const char *name) const {
  return image_ ? image_->Export(std::string("_") + name) : nullptr;
}

}  // namespace standin
