// The stand-in host's registration catalogue: full copies of the module and
// class records a plugin registers, every declaration line checked as the
// host reads it, and look-ups by owner and line.
#include "standin_host.h"

namespace standin {
namespace {

std::optional<std::string> Text(const char *text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

}  // namespace

void Host::ClearCatalog() {
  modules_.clear();
  classes_.clear();
  rejected_.clear();
}

std::vector<MethodRecord> Host::CopyMethods(const std::string &owner,
                                            const REALmethodDefinition *m, size_t n) {
  std::vector<MethodRecord> out;
  for (size_t i = 0; m && i < n; ++i) {
    MethodRecord r;
    r.function = reinterpret_cast<const void *>(m[i].function);
    r.setterFunction = reinterpret_cast<const void *>(m[i].setterFunction);
    r.declaration = Text(m[i].declaration);
    r.flags = m[i].mFlags;
    r.attributeCount = m[i].attributeCount;
    r.attributes = m[i].attributes;
    std::string why;
    if (!r.declaration) {
      rejected_.push_back(owner + ": method " + std::to_string(i) + " has no declaration");
    } else if (!ParseDeclaration(*r.declaration, &why)) {
      rejected_.push_back(owner + ": " + *r.declaration + ": " + why);
    }
    out.push_back(r);
  }
  return out;
}

std::vector<PropertyRecord> Host::CopyProperties(const std::string &owner, const REALproperty *p,
                                                 size_t n) {
  std::vector<PropertyRecord> out;
  for (size_t i = 0; p && i < n; ++i) {
    PropertyRecord r;
    r.group = Text(p[i].group);
    r.name = Text(p[i].name);
    r.type = Text(p[i].type);
    r.flags = p[i].flags;
    r.getter = reinterpret_cast<const void *>(p[i].getter);
    r.setter = reinterpret_cast<const void *>(p[i].setter);
    r.param = p[i].param;
    r.editor = reinterpret_cast<const void *>(p[i].editor);
    r.enumCount = p[i].enumCount;
    r.enumEntries = p[i].enumEntries;
    r.attributeCount = p[i].attributeCount;
    r.attributes = p[i].attributes;
    if (!r.name || !r.type || !ParseDeclaration(*r.name + " as " + *r.type)) {
      rejected_.push_back(owner + ": property " + std::to_string(i) + " is not a valid member");
    }
    out.push_back(r);
  }
  return out;
}

void Host::RegisterModule(REALmoduleDefinition *module) {
  ModuleRecord record;
  record.address = module;
  if (module) {
    record.raw = *module;
    record.name = Text(module->name);
    std::string owner = record.name.value_or("(unnamed module)");
    record.methods = CopyMethods(owner, module->methods, module->methodCount);
    record.properties = CopyProperties(owner, module->properties, module->propertyCount);
  }
  Note("PluginRegisterModule(" + record.name.value_or("null") + ")");
  modules_.push_back(std::move(record));
}

void Host::RegisterClass(REALclassDefinition *cls) {
  ClassRecord record;
  record.address = cls;
  if (cls) {
    record.raw = *cls;
    record.name = Text(cls->name);
    record.superName = Text(cls->superName);
    record.interfaces = Text(cls->interfaces);
    std::string owner = record.name.value_or("(unnamed class)");
    record.methods = CopyMethods(owner, cls->methods, cls->methodCount);
    record.properties = CopyProperties(owner, cls->properties, cls->propertyCount);
    record.sharedMethods = CopyMethods(owner, cls->sharedMethods, cls->sharedMethodCount);
    record.sharedProperties =
        CopyProperties(owner, cls->sharedProperties, cls->sharedPropertyCount);
  }
  Note("PluginRegisterClass(" + record.name.value_or("null") + ")");
  classes_.push_back(std::move(record));
}

const ModuleRecord *Host::Module(const std::string &name) const {
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

const ClassRecord *Host::Class(const std::string &name) const {
  for (auto it = classes_.rbegin(); it != classes_.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

const void *Host::Function(const std::string &owner, const std::string &declaration) const {
  auto find = [&](const std::vector<MethodRecord> &methods) -> const void * {
    for (const auto &m : methods) {
      if (m.declaration == declaration) return m.function;
    }
    return nullptr;
  };
  if (const ModuleRecord *module = Module(owner)) {
    if (const void *f = find(module->methods)) return f;
  }
  if (const ClassRecord *cls = Class(owner)) {
    if (const void *f = find(cls->sharedMethods)) return f;
    if (const void *f = find(cls->methods)) return f;
  }
  return nullptr;
}

}  // namespace standin
