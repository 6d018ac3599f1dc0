// A plugin whose REALPluginMain registers nothing.
#include "plugin_abi.h"

VH_PLUGIN_EXPORT void REALPluginMain(REALResolver resolver) {
  auto version = reinterpret_cast<RegisterPluginVersionFn>(resolver("RegisterPluginVersion"));
  if (version) version(kPluginVersion);
}
