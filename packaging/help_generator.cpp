// vh-help: writes the plugins' Help pages (IDE Resources/Help) from the
// records the plugins register. Each plugin is loaded through the stand-in
// host; every registered member is joined with its documentation by owner and
// declaration line. A registered member without documentation, or documented
// member of a loaded plugin that it does not register, stops the run, so the
// pages cannot drift from the code.
//
//   vh-help --out DIR [--package "BUILD_RESOURCES_DIR"] [--css FILE] PLUGIN...
//
// PLUGIN is a library built for this machine (its file name without the
// extension names the deliverable). With --package, each owner's page names
// the platform folders of the package that carry its library.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog.h"
#include "member_docs.h"
#include "plugin_loader.h"
#include "standin_host.h"

namespace {

struct Loaded {
  std::string deliverable;
  std::vector<xojohost::Owner> owners;
};

std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Stem(const std::string &path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.find('.'));
}

// Platform folders under Build Resources that hold a library of `deliverable`.
std::vector<std::string> FoldersWith(const std::string &buildResources,
                                     const std::string &deliverable) {
  std::vector<std::string> folders;
  if (buildResources.empty()) return folders;
  DIR *dir = opendir(buildResources.c_str());
  if (!dir) return folders;
  while (dirent *e = readdir(dir)) {
    std::string platform = e->d_name;
    if (platform == "." || platform == "..") continue;
    DIR *sub = opendir((buildResources + "/" + platform).c_str());
    if (!sub) continue;
    while (dirent *f = readdir(sub)) {
      if (Stem(f->d_name) == deliverable) {
        folders.push_back(platform);
        break;
      }
    }
    closedir(sub);
  }
  closedir(dir);
  std::sort(folders.begin(), folders.end());
  return folders;
}

const char *kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"help.css\">\n";

std::string Anchor(const std::string &name, int n) {
  return n == 0 ? name : name + "-" + std::to_string(n + 1);
}

bool Write(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string PlatformText(const helpdocs::OwnerDoc &doc, const std::string &buildResources,
                         bool packaged) {
  std::string text = Escape(doc.platforms) + ", library <code>" + doc.deliverable + "</code>";
  if (!packaged) return text;
  std::vector<std::string> folders = FoldersWith(buildResources, doc.deliverable);
  if (folders.empty()) return text + " (not in this package)";
  std::string list;
  for (const auto &f : folders) list += (list.empty() ? "" : ", ") + ("<code>" + Escape(f) + "</code>");
  return text + " (in this package: " + list + ")";
}

struct Options {
  std::string out;             // the Help folder to write
  std::string buildResources;  // the package's Build Resources, when given
  std::string css = VH_HELP_CSS;
  std::vector<std::string> plugins;
};

// The command line; false (with the message printed) when it is not usable.
bool ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      options->out = argv[++i];
    } else if (a == "--css" && i + 1 < argc) {
      options->css = argv[++i];
    } else if (a == "--package" && i + 1 < argc) {
      options->buildResources = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vh-help: unknown option %s\n", a.c_str());
      return false;
    } else {
      options->plugins.push_back(a);
    }
  }
  if (options->out.empty() || options->plugins.empty()) {
    std::fprintf(stderr, "usage: vh-help --out DIR [--package BUILD_RESOURCES_DIR] PLUGIN...\n");
    return false;
  }
  return true;
}

// Loads every plugin into the stand-in host and reads what it registers;
// false (with the message printed) when one cannot be started.
bool LoadPlugins(const std::vector<std::string> &plugins, std::vector<Loaded> *loaded) {
  standin::Host &host = standin::Host::Get();
  for (const auto &path : plugins) {
    host.Reset();
    standin::PluginLibrary library(path);
    if (!library.Loaded() || !library.Main()) {
      std::fprintf(stderr, "vh-help: cannot start %s: %s\n", path.c_str(),
                   library.Loaded() ? "no REALPluginMain" : library.Error().c_str());
      return false;
    }
    loaded->push_back({Stem(path), xojohost::Catalog(host)});
  }
  return true;
}

using OwnerDocs = std::map<std::string, const helpdocs::OwnerDoc *>;
using MemberDocs = std::map<std::pair<std::string, std::string>, const helpdocs::MemberDoc *>;

// Joins registered members and their documentation, both ways: every owner
// and member registered must be documented, as part of the library that
// registers it, and every documented member of a loaded library registered.
std::vector<std::string> Mismatches(const std::vector<Loaded> &loaded, const OwnerDocs &ownerDocs,
                                    const MemberDocs &memberDocs) {
  std::vector<std::string> problems;
  std::set<std::pair<std::string, std::string>> registered;
  std::set<std::string> loadedDeliverables;
  for (const Loaded &l : loaded) {
    loadedDeliverables.insert(l.deliverable);
    for (const auto &owner : l.owners) {
      auto doc = ownerDocs.find(owner.name);
      if (doc == ownerDocs.end()) {
        problems.push_back(l.deliverable + " registers " + owner.name + ", which has no documentation");
      } else if (l.deliverable != doc->second->deliverable) {
        problems.push_back(owner.name + " is documented as part of " + doc->second->deliverable +
                           " but " + l.deliverable + " registers it");
      }
      for (const auto &m : owner.members) registered.insert({owner.name, m.line});
    }
  }
  for (const auto &m : helpdocs::Members()) {
    auto owner = ownerDocs.find(m.owner);
    bool ownerLoaded = owner != ownerDocs.end() && loadedDeliverables.count(owner->second->deliverable);
    if (ownerLoaded && !registered.count({m.owner, m.line})) {
      problems.push_back(std::string(m.owner) + ": \"" + m.line +
                         "\" is documented but not registered");
    }
  }
  for (const auto &r : registered) {
    if (!memberDocs.count(r)) {
      problems.push_back(r.first + ": \"" + r.second + "\" is registered but not documented");
    }
  }
  return problems;
}

// Copies the stylesheet into the Help folder; false (with the message
// printed) when it cannot be read or written.
bool CopyStylesheet(const std::string &css, const std::string &out) {
  std::ifstream in(css, std::ios::binary);
  std::string sheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (sheet.empty() || !Write(out + "/help.css", sheet)) {
    std::fprintf(stderr, "vh-help: cannot copy the stylesheet %s\n", css.c_str());
    return false;
  }
  return true;
}

// index.html: every module and class with its library and platforms.
std::string IndexPage(const std::vector<Loaded> &loaded, const OwnerDocs &ownerDocs,
                      const Options &options) {
  bool packaged = !options.buildResources.empty();
  std::string index = std::string(kHead) +
                      "<title>VHBrimtool plugins</title>\n</head>\n<body>\n<header>\n"
                      "<h1>VHBrimtool plugins</h1>\n"
                      "<p>Modules and classes the VHBrimtool plugins add to your projects. Each "
                      "runs on the platforms its library is built for.</p>\n</header>\n<main>\n"
                      "<table class=\"owners\">\n<thead><tr><th>Module or class</th><th>What it "
                      "offers</th><th>Platforms</th></tr></thead>\n<tbody>\n";
  for (const Loaded &l : loaded) {
    for (const auto &owner : l.owners) {
      const helpdocs::OwnerDoc &doc = *ownerDocs.at(owner.name);
      index += "<tr><td><a href=\"" + owner.name + ".html\">" + owner.name + "</a><span class=\"kind\">" +
               xojohost::KindWord(owner.kind) + "</span></td><td>" + doc.summary + "</td><td>" +
               PlatformText(doc, options.buildResources, packaged) + "</td></tr>\n";
    }
  }
  index += "</tbody>\n</table>\n</main>\n</body>\n</html>\n";
  return index;
}

// "method", "shared method", "property", "shared property".
std::string MemberKindWord(const xojohost::Owner &owner, const xojohost::Member &m) {
  bool shared = owner.kind == xojohost::OwnerKind::Class && m.IsShared();
  if (m.IsProperty()) return shared ? "shared property" : "property";
  return shared ? "shared method" : "method";
}

// One member's section of its owner's page.
std::string MemberSection(const xojohost::Member &m, const std::string &kind,
                          const std::string &anchor, const helpdocs::MemberDoc &md,
                          const std::string &platform) {
  std::string section = "<section class=\"member\" id=\"" + anchor + "\">\n<h2>" +
                        m.declaration.name + " <span class=\"kind\">" + kind +
                        "</span></h2>\n<pre class=\"decl\">" + Escape(m.line) + "</pre>\n<p>" +
                        md.summary + "</p>\n";
  if (!md.notes.empty()) {
    section += "<ul class=\"notes\">\n";
    for (const char *note : md.notes) section += std::string("<li>") + note + "</li>\n";
    section += "</ul>\n";
  }
  section += "<p class=\"platform\">Platform: " + platform + "</p>\n";
  section += "<h3>Example</h3>\n<pre class=\"example\">" + Escape(md.example) + "</pre>\n</section>\n";
  return section;
}

// The page of one module or class: its summary and platforms, a list of its
// members, then a section for each.
std::string OwnerPage(const xojohost::Owner &owner, const helpdocs::OwnerDoc &doc,
                      const MemberDocs &memberDocs, const Options &options) {
  bool packaged = !options.buildResources.empty();
  std::string platform = PlatformText(doc, options.buildResources, packaged);
  std::string page = std::string(kHead) + "<title>" + owner.name + "</title>\n</head>\n<body>\n"
                     "<nav><a href=\"index.html\">VHBrimtool plugins</a></nav>\n<header>\n<h1>" +
                     owner.name + " <span class=\"kind\">" + xojohost::KindWord(owner.kind) +
                     "</span></h1>\n<p>" + doc.summary + "</p>\n<p class=\"platform\">Platform: " +
                     platform + "</p>\n</header>\n";
  // Contents; members of the same name get anchors Name, Name-2, ...
  std::map<std::string, int> seen;
  std::vector<std::string> anchors;
  page += "<ul class=\"contents\">\n";
  for (const auto &m : owner.members) {
    std::string anchor = Anchor(m.declaration.name, seen[m.declaration.name]++);
    anchors.push_back(anchor);
    page += "<li><a href=\"#" + anchor + "\"><code>" + Escape(m.line) + "</code></a></li>\n";
  }
  page += "</ul>\n<main>\n";
  for (size_t i = 0; i < owner.members.size(); ++i) {
    const auto &m = owner.members[i];
    page += MemberSection(m, MemberKindWord(owner, m), anchors[i],
                          *memberDocs.at({owner.name, m.line}), platform);
  }
  page += "</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;

  std::vector<Loaded> loaded;
  if (!LoadPlugins(options.plugins, &loaded)) return 1;

  OwnerDocs ownerDocs;
  for (const auto &d : helpdocs::Owners()) ownerDocs[d.owner] = &d;
  MemberDocs memberDocs;
  for (const auto &m : helpdocs::Members()) memberDocs[{m.owner, m.line}] = &m;
  std::vector<std::string> problems = Mismatches(loaded, ownerDocs, memberDocs);
  if (!problems.empty()) {
    for (const auto &p : problems) std::fprintf(stderr, "vh-help: %s\n", p.c_str());
    return 1;
  }

  const std::string &out = options.out;
  mkdir(out.c_str(), 0755);
  if (!CopyStylesheet(options.css, out)) return 1;
  if (!Write(out + "/index.html", IndexPage(loaded, ownerDocs, options))) {
    std::fprintf(stderr, "vh-help: cannot write %s/index.html\n", out.c_str());
    return 1;
  }
  for (const Loaded &l : loaded) {
    for (const auto &owner : l.owners) {
      std::string page = OwnerPage(owner, *ownerDocs.at(owner.name), memberDocs, options);
      if (!Write(out + "/" + owner.name + ".html", page)) {
        std::fprintf(stderr, "vh-help: cannot write %s/%s.html\n", out.c_str(), owner.name.c_str());
        return 1;
      }
    }
  }
  return 0;
}
