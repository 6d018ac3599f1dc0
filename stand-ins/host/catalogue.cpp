// The stand-in host's registration catalogue: full copies of the module and
// class records a plugin registers, every declaration line checked as the
// host reads it, look-ups by owner and line, and the canonical text of it all.
#include <cstdio>

#include "standin_host.h"

namespace standin {
namespace {

// Keeps a null pointer apart from an empty string: null gives no value, "" gives an empty text.
// The bytes are copied, so the result does not depend on the caller's memory afterwards.
std::optional<std::string> Text(const char *text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

// A registered text in quotes, with quotes, backslashes and bytes outside
// printable ASCII escaped; null when there is none.
std::string Quoted(const std::optional<std::string> &text) {
  // The bare word null, without quotes, cannot be confused with a registered text that reads null,
  // which comes out as "null" in quotes.
  if (!text) return "null";
  std::string out = "\"";
  for (char c : *text) {
    // Where char is signed, a byte such as 0xC3 is negative. Unconverted, it would be widened with
    // its sign and snprintf would print more than two hex digits.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      // Backslash, x, two digits and the terminating zero: exactly five bytes. An é in UTF-8 comes
      // out as \xC3\xA9.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Prints only whether a pointer is there, never its address, which can differ from run to run and
// would make the text unstable.
std::string Set(const void *pointer) { return pointer ? "set" : "null"; }

std::string Hex(uint32_t value) {
  // Room for the longest result: 0x, eight digits for 32 bits, and the terminating zero. Zero
  // prints as 0x0.
  char text[11];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// "name COUNT set|null": a table and its count.
std::string Table(const char *name, size_t count, const void *pointer) {
  // Count and pointer are reported independently, so a mismatch stays visible: three methods
  // announced with a null table read "methods 3 null".
  return std::string(name) + " " + std::to_string(count) + " " + Set(pointer);
}

void DescribeMethods(const char *kind, const std::vector<MethodRecord> &methods, std::string *out) {
  for (const MethodRecord &m : methods) {
    *out += std::string("  ") + kind + " " + Quoted(m.declaration) + "\n    function " +
            Set(m.function) + ", setter " + Set(m.setterFunction) + ", flags " + Hex(m.flags) +
            ", " + Table("attributes", m.attributeCount, m.attributes) + "\n";
  }
}

void DescribeProperties(const char *kind, const std::vector<PropertyRecord> &properties,
                        std::string *out) {
  for (const PropertyRecord &p : properties) {
    *out += std::string("  ") + kind + " " + Quoted(p.name) + " type " + Quoted(p.type) +
            " group " + Quoted(p.group) + "\n    getter " + Set(p.getter) + ", setter " +
            Set(p.setter) + ", flags " + Hex(p.flags) + ", param " + std::to_string(p.param) +
            ", editor " + Set(p.editor) + ", " + Table("enums", p.enumCount, p.enumEntries) +
            ", " + Table("attributes", p.attributeCount, p.attributes) + "\n";
  }
}

std::string DescribeModule(const ModuleRecord &m) {
  // A null registration is kept as a record too, so it still gets its line in the text.
  if (!m.address) return "module null\n";
  // The raw definition supplies counts, the version and pointers that are only tested for null
  // here. Names and table entries come from the record's own copies, so nothing is read through
  // the plugin's pointers.
  const REALmoduleDefinition &r = m.raw;
  std::string out = "module " + Quoted(m.name) + "\n  version " + std::to_string(r.version) +
                    "\n  " + Table("methods", r.methodCount, r.methods) + ", " +
                    Table("properties", r.propertyCount, r.properties) + ", " +
                    Table("constants", r.constantCount, r.constants) + ", " +
                    Table("structures", r.structureCount, r.structures) + ", " +
                    Table("enums", r.enumCount, r.enums) + "\n  " +
                    Table("attributes", r.attributeCount, r.attributes) + ", " +
                    Table("delegates", r.delegateCount, r.delegates) + ", " +
                    Table("classes", r.classCount, r.classes) + ", " +
                    Table("interfaces", r.interfaceCount, r.interfaces) + ", " +
                    Table("modules", r.moduleCount, r.modules) + ", " +
                    Table("controls", r.controlCount, r.controls) + "\n";
  DescribeMethods("method", m.methods, &out);
  DescribeProperties("property", m.properties, &out);
  return out;
}

std::string DescribeClass(const ClassRecord &c) {
  if (!c.address) return "class null\n";
  const REALclassDefinition &r = c.raw;
  std::string out =
      "class " + Quoted(c.name) + "\n  version " + std::to_string(r.version) + ", superclass " +
      Quoted(c.superName) + ", data size " + std::to_string(r.dataSize) + ", for system use " +
      std::to_string(r.forSystemUse) + ", flags " + Hex(r.mFlags) + "\n  constructor " +
      Set(reinterpret_cast<const void *>(r.constructor)) + ", destructor " +
      Set(reinterpret_cast<const void *>(r.destructor)) + ", interfaces " + Quoted(c.interfaces) +
      "\n  " + Table("properties", r.propertyCount, r.properties) + ", " +
      Table("methods", r.methodCount, r.methods) + ", " +
      Table("shared properties", r.sharedPropertyCount, r.sharedProperties) + ", " +
      Table("shared methods", r.sharedMethodCount, r.sharedMethods) + "\n  " +
      Table("events", r.eventCount, r.events) + ", " +
      Table("event instances", r.eventInstanceCount, r.eventInstances) + ", " +
      Table("attributes", r.attributeCount, r.attributes) + ", " +
      Table("constants", r.constantCount, r.constants) + ", " +
      Table("delegates", r.delegateCount, r.delegates) + ", " +
      Table("enums", r.enumCount, r.enums) + "\n";
  // Properties come before methods here, the reverse of DescribeModule. The sequence is part of
  // the canonical text, so reordering these calls changes the output for every class that has
  // entries in more than one table.
  DescribeProperties("property", c.properties, &out);
  DescribeMethods("method", c.methods, &out);
  DescribeProperties("shared property", c.sharedProperties, &out);
  DescribeMethods("shared method", c.sharedMethods, &out);
  return out;
}

}  // namespace

std::string CatalogueText(const Host &host) {
  std::string out;
  for (const std::string &line : host.Log()) {
    // Searching backwards from position 0 can only match at the start of the line, which makes
    // this a prefix test.
    if (line.rfind("RegisterPluginVersion(", 0) == 0) {
      // The prefix is 22 characters long and the closing parenthesis is one more, hence 23. For
      // "RegisterPluginVersion(7)", 24 characters, this takes one character from position 22: "7".
      out += "plugin version " + line.substr(22, line.size() - 23) + "\n";
    }
  }
  // Modules and classes merged back into the order they were registered in.
  std::vector<std::string> owners(host.Modules().size() + host.Classes().size());
  // The order numbers run over both lists together from 0 without gaps, so each record fills its
  // own slot and the index stays within the vector.
  for (const ModuleRecord &m : host.Modules()) owners[m.order] = DescribeModule(m);
  for (const ClassRecord &c : host.Classes()) owners[c.order] = DescribeClass(c);
  for (const std::string &owner : owners) out += owner;
  for (const std::string &rejected : host.Rejected()) out += "rejected: " + rejected + "\n";
  return out;
}

// Modules and classes must be emptied together: order numbers are derived from both sizes, and
// CatalogueText uses them as indexes. Record pointers handed out earlier by Module and Class are
// invalid after this.
void Host::ClearCatalogue() {
  modules_.clear();
  classes_.clear();
  rejected_.clear();
}

// Copies n table entries and adds a line to rejected_ for each declaration that is absent or does
// not parse. A null table gives an empty list whatever n says. Attribute tables are not copied,
// only their pointer and count.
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
    // A rejected method is stored all the same, so positions here match the plugin's table and the
    // entry still appears in the description and in look-ups.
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
    // A property has no declaration line of its own, so one is put together for the parser: name
    // "Value" and type "Integer" give "Value as Integer". The null tests must come first, since
    // the concatenation reads both optionals.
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
    // The placeholder serves only the rejection messages. The record's name stays empty, so the
    // description shows null.
    std::string owner = record.name.value_or("(unnamed module)");
    record.methods = CopyMethods(owner, module->methods, module->methodCount);
    record.properties = CopyProperties(owner, module->properties, module->propertyCount);
  }
  // Must be taken before the push_back below: the combined size is then the next free number.
  // After one module and two classes, the next registration gets 3.
  record.order = modules_.size() + classes_.size();
  Note("PluginRegisterModule(" + record.name.value_or("null") + ")");
  modules_.push_back(std::move(record));
}

void Host::RegisterClass(REALclassDefinition *cls) {
  ClassRecord record;
  record.address = cls;
  if (cls) {
    // A shallow copy: the table pointers inside still point at the plugin's memory, which is why
    // the tables are copied separately below.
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
  // Shares one numbering with RegisterModule, and a null class uses up a number as well.
  record.order = modules_.size() + classes_.size();
  Note("PluginRegisterClass(" + record.name.value_or("null") + ")");
  classes_.push_back(std::move(record));
}

const ModuleRecord *Host::Module(const std::string &name) const {
  // Searches from the newest record back, so when a name was registered twice the later
  // registration is found. A record without a name matches nothing, not even an empty string.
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

// Looks in the module of that name first, then in the class's shared methods, then in its instance
// methods. Null means either that no such line was found or that it was registered without a
// function.
const void *Host::Function(const std::string &owner, const std::string &declaration) const {
  auto find = [&](const std::vector<MethodRecord> &methods) -> const void * {
    for (const auto &m : methods) {
      // The whole line is compared as exact text, so a difference in spacing or letter case is a
      // miss. The first match in a table decides, even if its function is null; the caller then
      // goes on to the next table.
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
