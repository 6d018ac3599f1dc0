// vh-help: writes the plugins' Help pages (IDE Resources/Help) from the
// records the plugins register. Each plugin is loaded through the stand-in
// host; every registered member is joined with its documentation by owner and
// declaration line. A registered member without documentation, or documented
// member of a loaded plugin that it does not register, stops the run, so the
// pages cannot drift from the code.
//
//   vh-help --out DIR [--package "BUILD_RESOURCES_DIR"] [--css FILE] PLUGIN...
//   vh-help --version
//
// PLUGIN is a library built for this machine (its file name without the
// extension names the deliverable). With --package, the pages name the
// operating systems and processors of the package's platform folders as
// people name them ("Windows x86 and x86-64"); without it, the three
// operating systems. Each member's compatibility is one line when it does
// the same everywhere, else a line per operating system, and says on which
// threads it may be called. The index shows the suite's version (VH_VERSION,
// from the root CMakeLists.txt), the date of the build (SOURCE_DATE_EPOCH
// when set) and the oldest Xojo the package needs. Every module and class
// has a page listing its members, and every member name a page of its own
// in the form of Xojo's Language Reference (its signature as Xojo code
// writes it, parameters, notes, sample code, compatibility, the version
// that added it, see also, and the declaration as registered). Every
// example must compile in that oldest Xojo (example_check.h).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "example_check.h"
#include "html_escape.h"
#include "listing.h"
#include "member_docs.h"
#include "plugin_loader.h"
#include "standin_host.h"
#include "vh_platforms.h"

namespace {

struct Loaded {
  std::string deliverable;
  std::vector<xojohost::Owner> owners;
};

using helphtml::Escape;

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

const char *kXojoDocs = "https://documentation.xojo.com/api/";

bool Write(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// "byte offset form" -> "byte-offset-form".
std::string Slug(const std::string &text) {
  std::string slug;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// A member's anchor on its page: its name, and its form for an overload.
std::string Anchor(const xojohost::Member &m, const helpdocs::MemberDoc &doc) {
  return doc.form ? m.declaration.name + "-" + Slug(doc.form) : m.declaration.name;
}

// A member's name as the Help shows it: "BitSet (byte offset form)".
std::string Title(const xojohost::Member &m, const helpdocs::MemberDoc &doc) {
  return doc.form ? m.declaration.name + " (" + doc.form + ")" : m.declaration.name;
}

// A member's name from its declaration line: "BitSet(extends ..." -> "BitSet".
std::string NameOf(const std::string &line) {
  return line.substr(0, line.find_first_of("( "));
}

// Whether version a ("1.2.0") is later than version b, number by number.
bool VersionAfter(const std::string &a, const std::string &b) {
  auto numbers = [](const std::string &v) {
    std::vector<long> n;
    for (size_t at = 0; at < v.size();) {
      size_t dot = v.find('.', at);
      n.push_back(std::strtol(v.substr(at, dot - at).c_str(), nullptr, 10));
      if (dot == std::string::npos) break;
      at = dot + 1;
    }
    return n;
  };
  return numbers(a) > numbers(b);
}

// The page of a member's name, every form of it: "VornhaldBitwiseModule.BitSet".
std::string PageOf(const std::string &owner, const std::string &name) { return owner + "." + name; }

using Sentence = const char *helpdocs::PlatformDoc::*;

// Every platform folder a package may hold is a row of platforms.txt: the
// operating system and the processors of its libraries as people name them,
// and the first Xojo that reads the folder with where that is stated.
using FolderInfo = vhplatforms::Platform;

// "2018r3" and the like: a first Xojo given as a release (the other rows
// name every release of a kind, or current releases where no source dates
// the folder).
bool IsRelease(const std::string &xojo) {
  size_t r = xojo.find('r');
  auto digits = [&](size_t from, size_t to) {
    return to > from && std::all_of(xojo.begin() + static_cast<std::ptrdiff_t>(from),
                                    xojo.begin() + static_cast<std::ptrdiff_t>(to),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  return r != std::string::npos && digits(0, r) && digits(r + 1, xojo.size());
}

// The operating systems in the order the pages list them.
struct OsInfo {
  const char *name;
  Sentence sentence;
};
const OsInfo kSystems[] = {{"Windows", &helpdocs::PlatformDoc::onWindows},
                           {"macOS", &helpdocs::PlatformDoc::onMac},
                           {"Linux", &helpdocs::PlatformDoc::onLinux}};

const FolderInfo *Folder(const std::string &name) {
  for (const FolderInfo &f : vhplatforms::kPlatforms) {
    if (name == f.folder) return &f;
  }
  return nullptr;
}

// One operating system the Help describes: "Linux x86-64, ARM and arm64" for
// the folders of a package, "Linux" without one.
struct Platform {
  std::string label;
  Sentence sentence;
};

struct Options {
  std::string out;             // the Help folder to write
  std::string buildResources;  // the package's Build Resources, when given
  std::string css = VH_HELP_CSS;
  std::vector<std::string> plugins;
  bool version = false;
  std::string checkExamples;  // a Markdown file whose xojo blocks to check instead
  std::string oldest;         // the oldest Xojo those blocks are for
};

// The command line; false (with the message printed) when it is not usable.
bool ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--version") {
      options->version = true;
      return true;
    } else if (a == "--out" && i + 1 < argc) {
      options->out = argv[++i];
    } else if (a == "--css" && i + 1 < argc) {
      options->css = argv[++i];
    } else if (a == "--package" && i + 1 < argc) {
      options->buildResources = argv[++i];
    } else if (a == "--check-examples" && i + 1 < argc) {
      options->checkExamples = argv[++i];
    } else if (a == "--oldest" && i + 1 < argc) {
      options->oldest = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vh-help: unknown option %s\n", a.c_str());
      return false;
    } else {
      options->plugins.push_back(a);
    }
  }
  if ((options->out.empty() && options->checkExamples.empty()) || options->plugins.empty()) {
    std::fprintf(stderr,
                 "usage: vh-help --out DIR [--package BUILD_RESOURCES_DIR] PLUGIN...\n"
                 "       vh-help --check-examples FILE.md [--oldest RELEASE] PLUGIN...\n"
                 "       vh-help --version\n");
    return false;
  }
  return true;
}

// "x86", "x86 and x86-64", "x86-64, ARM and arm64".
std::string JoinedWithAnd(const std::vector<std::string> &words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
  }
  return text;
}

// The operating systems a package's pages describe, each with the processors
// of its folders, in the order Windows, macOS, Linux; the package's folders
// in *folders. An unknown folder stops the run, since no sentence says what
// the members do there.
bool PlatformsOf(const Options &options, const std::vector<Loaded> &loaded,
                 std::vector<Platform> *platforms, std::vector<const FolderInfo *> *folders) {
  if (options.buildResources.empty()) {
    for (const OsInfo &os : kSystems) platforms->push_back({os.name, os.sentence});
    return true;
  }
  std::set<std::string> names;
  for (const Loaded &l : loaded) {
    for (const auto &f : FoldersWith(options.buildResources, l.deliverable)) names.insert(f);
  }
  if (names.empty()) {
    std::fprintf(stderr, "vh-help: %s holds no library of the plugins given\n",
                 options.buildResources.c_str());
    return false;
  }
  for (const auto &name : names) {
    if (!Folder(name)) {
      std::fprintf(stderr, "vh-help: no platform family for the folder \"%s\"\n", name.c_str());
      return false;
    }
  }
  for (const OsInfo &os : kSystems) {
    std::vector<std::string> processors;
    for (const FolderInfo &f : vhplatforms::kPlatforms) {  // in the table's order
      if (names.count(f.folder) && std::string(f.os) == os.name) {
        // (Two folders may hold one library: Mac x86 and Mac Cocoa.)
        if (std::find(processors.begin(), processors.end(), f.processors) == processors.end()) {
          processors.push_back(f.processors);
        }
        folders->push_back(&f);
      }
    }
    if (!processors.empty()) platforms->push_back({std::string(os.name) + " " + JoinedWithAnd(processors), os.sentence});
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
    loaded->push_back({Stem(path), xojohost::ListOwners(host)});
  }
  return true;
}

using OwnerDocs = std::map<std::string, const helpdocs::OwnerDoc *>;
using MemberDocs = std::map<std::pair<std::string, std::string>, const helpdocs::MemberDoc *>;

// What one registered member's documentation lacks or has too much of: its
// parameters by name and order, its result, its form among overloads, a
// sentence for every platform.
void CheckMember(const xojohost::Member &m, const helpdocs::MemberDoc &doc,
                 const helpdocs::OwnerDoc &owner, const std::vector<Platform> &platforms,
                 std::vector<std::string> *problems) {
  std::string where = m.owner + ": \"" + m.line + "\"";
  std::vector<std::string> registered, documented;
  for (const auto &p : m.declaration.parameters) registered.push_back(p.name);
  for (const auto &p : doc.params) documented.push_back(p.name);
  if (registered != documented) {
    std::string list;
    for (const auto &p : documented) list += (list.empty() ? "" : ", ") + p;
    problems->push_back(where + " documents the parameters (" + list + ")");
  }
  bool returns = !m.declaration.returnType.empty();
  if (returns && !doc.returns) problems->push_back(where + " does not say what it returns");
  if (!returns && doc.returns) problems->push_back(where + " documents a result it does not return");
  for (const auto &p : platforms) {
    if (!(doc.platforms.*p.sentence) && !(owner.platforms.*p.sentence)) {
      problems->push_back(where + " does not say what it does on " + p.label);
    }
  }
}

// Joins registered members and their documentation, both ways: every owner
// and member registered must be documented, as part of the library that
// registers it, and every documented member of a loaded library registered;
// overloads must be told apart by their forms.
std::vector<std::string> Mismatches(const std::vector<Loaded> &loaded, const OwnerDocs &ownerDocs,
                                    const MemberDocs &memberDocs,
                                    const std::vector<Platform> &platforms,
                                    const std::string &oldestXojo) {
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
      std::map<std::string, std::set<std::string>> forms;  // name -> forms
      std::map<std::string, int> count;
      for (const auto &m : owner.members) {
        registered.insert({owner.name, m.line});
        auto md = memberDocs.find({owner.name, m.line});
        if (md == memberDocs.end() || doc == ownerDocs.end()) continue;
        CheckMember(m, *md->second, *doc->second, platforms, &problems);
        ++count[m.declaration.name];
        forms[m.declaration.name].insert(md->second->form ? md->second->form : "");
      }
      for (const auto &[name, n] : count) {
        if (n > 1 && (forms[name].size() != static_cast<size_t>(n) || forms[name].count(""))) {
          problems.push_back(owner.name + ": the forms of " + name + " need a name each");
        }
      }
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
  // Examples, against everything the plugins given register and the oldest
  // Xojo the package needs; versions and related members.
  std::vector<xojohost::Owner> all;
  for (const Loaded &l : loaded) all.insert(all.end(), l.owners.begin(), l.owners.end());
  for (const auto &m : helpdocs::Members()) {
    if (!registered.count({m.owner, m.line})) continue;
    std::string where = std::string(m.owner) + ": \"" + m.line + "\"";
    for (const auto &p : helpdocs::CheckExample(m.example, all, oldestXojo)) {
      problems.push_back(std::string(m.owner) + ": the example of \"" + m.line + "\": " + p);
    }
    if (!m.since || VersionAfter(m.since, VH_VERSION)) {
      problems.push_back(where + " says it came with version " + (m.since ? m.since : "(none)") +
                         ", after this version " VH_VERSION);
    }
  }
  auto documented = [](const std::string &owner, const std::string &name) {
    return std::any_of(helpdocs::Members().begin(), helpdocs::Members().end(), [&](const auto &m) {
      return m.owner == owner && standin::SameName(NameOf(m.line), name);
    });
  };
  for (const auto &r : helpdocs::RelatedMembers()) {
    for (const std::string &name : [&] {
           std::vector<std::string> names = {r.name};
           names.insert(names.end(), r.others.begin(), r.others.end());
           return names;
         }()) {
      if (!documented(r.owner, name)) {
        problems.push_back(std::string(r.owner) + ": the members related to " + r.name + " name " +
                           name + ", which it has not");
      }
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

// The date of the build, UTC: SOURCE_DATE_EPOCH when set (reproducible
// builds), else now.
std::string BuildDate() {
  std::time_t when = std::time(nullptr);
  if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    when = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  }
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// "Windows x86 and x86-64; macOS Intel and Apple silicon; Linux x86-64, ARM and arm64".
std::string PlatformList(const std::vector<Platform> &platforms) {
  std::string list;
  for (const auto &p : platforms) list += (list.empty() ? "" : "; ") + Escape(p.label);
  return list;
}

// The oldest Xojo a package needs, and why: the folders it uses, and
// built-in classes its declarations name that older Xojo lacks.
struct Needs {
  std::string oldest;  // "2021r3" and the like compare as text; "" for none
  std::vector<std::string> why, later;  // HTML
};

// "REALbasic.Point" -> "Point": the name Xojo code writes.
std::string XojoType(const std::string &type) {
  const std::string prefix = "REALbasic.";
  if (type.size() > prefix.size() && standin::SameName(type.substr(0, prefix.size()), prefix)) {
    return type.substr(prefix.size());
  }
  return type;
}

// The sentence of a source "title, address": the title linked to the address.
std::string Cited(const std::string &source) {
  size_t at = source.rfind(", http");
  if (at == std::string::npos) return Escape(source);
  return "<a href=\"" + Escape(source.substr(at + 2)) + "\">" + Escape(source.substr(0, at)) + "</a>";
}

Needs PackageNeeds(const std::vector<Loaded> &loaded, const std::vector<const FolderInfo *> &folders) {
  Needs needs;
  std::set<std::string> typesSeen;
  for (const Loaded &l : loaded) {
    for (const auto &owner : l.owners) {
      for (const auto &m : owner.members) {
        for (const auto &p : m.declaration.parameters) {
          const helpdocs::XojoBuiltin *b = helpdocs::FindBuiltin(XojoType(p.type));
          if (!b || !*b->since || !typesSeen.insert(b->name).second) continue;
          needs.oldest = std::max(needs.oldest, std::string(b->since));
          needs.why.push_back("<code>" + std::string(b->name) + "</code>, which the declarations of " +
                              owner.name + "." + m.declaration.name + " name, exists since Xojo " +
                              b->since + " (" + Cited(b->source) + ")");
        }
      }
    }
  }
  // The oldest folder of an operating system, when Xojo reads it since a
  // release and the package holds no folder of that system that every
  // release reads, is what the package needs of Xojo (the IDE and the
  // builds for that system read no other); the other dated folders are
  // targets older releases pass over, as are the folders of current
  // releases.
  for (const FolderInfo *f : folders) {
    std::string folder = f->folder, xojo = f->xojo, os = f->os, source = f->source;
    std::string cited = source.empty() ? "" : " (" + Escape(source) + ")";
    if (xojo == "current Xojo releases") {
      needs.later.push_back(folder + " libraries are used by current Xojo releases" + cited +
                            "; releases that do not build for " + os + " " + f->processors +
                            " pass over them");
      continue;
    }
    if (!IsRelease(xojo)) continue;
    bool floor = std::none_of(folders.begin(), folders.end(), [&](const FolderInfo *g) {
      std::string other = g->xojo;
      return g != f && os == g->os &&
             (IsRelease(other) ? other < xojo : other != "current Xojo releases");
    });
    if (floor) {
      needs.oldest = std::max(needs.oldest, xojo);
      needs.why.push_back("Xojo reads the " + folder + " folder since " + xojo + cited);
    } else {
      needs.later.push_back(folder + " libraries are used by Xojo " + xojo + " and later" + cited +
                            ", the first to build for " + os + " " + f->processors +
                            "; older releases pass over them");
    }
  }
  return needs;
}

// The index's paragraph: the oldest Xojo, the plugin version the libraries
// announce, and why.
std::string NeedsParagraph(const Needs &needs) {
  std::string text = "<p class=\"needs\">";
  text += needs.oldest.empty() ? std::string("Needs no particular Xojo release")
                               : "Needs Xojo <b>" + needs.oldest + "</b> or later";
  text += ". The libraries announce plugin version 13";
  for (const auto &w : needs.why) text += "; " + w;
  text += ".";
  for (const auto &l : needs.later) text += " " + l + ".";
  text += needs.oldest.empty()
              ? " The sample code uses only what every Xojo release has."
              : " The sample code compiles in Xojo " + needs.oldest + ": it uses nothing newer.";
  return text + "</p>\n";
}

// "Desktop, Console, Web" for a member registered as console-safe, else
// desktop projects alone.
std::string ProjectTypes(const xojohost::Member &m) {
  constexpr unsigned kConsoleSafe = 0x04;
  if (m.flags & kConsoleSafe) return "Desktop, Console, Web";
  return "Desktop only (not registered as console-safe, so Console and Web projects do not "
         "offer it)";
}

const char *kSearchScript =
    "<script>\n"
    "document.getElementById('search').addEventListener('input', function () {\n"
    "  var words = this.value.toLowerCase().split(/\\s+/).filter(Boolean);\n"
    "  document.querySelectorAll('#member-index li').forEach(function (li) {\n"
    "    var text = li.textContent.toLowerCase();\n"
    "    li.hidden = !words.every(function (w) { return text.indexOf(w) >= 0; });\n"
    "  });\n"
    "});\n"
    "</script>\n";

// Every thread note says which threads Xojo has: cooperative ones always,
// preemptive ones since 2024r3.
constexpr const char *kPreemptiveThreads =
    "Xojo's threads take turns with the main thread (cooperative threads) in every release; "
    "since Xojo 2024r3 a <code>Thread</code> whose <code>Type</code> is "
    "<code>Thread.Types.Preemptive</code> runs at the same time as the others, on another core "
    "(<a href=\"https://blog.xojo.com/2024/10/01/cooperative-to-preemptive-weaving-new-threads-"
    "into-your-apps\">Xojo blog, \"Cooperative to Preemptive\"</a>). What is said here of threads "
    "holds for both kinds.";

// The forms of each member name of an owner, in the order of registration.
std::vector<std::pair<std::string, std::vector<const xojohost::Member *>>> ByName(
    const xojohost::Owner &owner) {
  std::vector<std::pair<std::string, std::vector<const xojohost::Member *>>> names;
  for (const auto &m : owner.members) {
    auto it = std::find_if(names.begin(), names.end(),
                           [&](const auto &n) { return n.first == m.declaration.name; });
    if (it == names.end()) {
      names.push_back({m.declaration.name, {&m}});
    } else {
      it->second.push_back(&m);
    }
  }
  return names;
}

std::string Signature(const xojohost::Owner &owner, const xojohost::Member &m);

// index.html: the version and date, every module and class with its library
// and platforms, and an index of every member, each with its signature,
// under a search box.
std::string IndexPage(const std::vector<Loaded> &loaded, const OwnerDocs &ownerDocs,
                      const MemberDocs &memberDocs, const std::vector<Platform> &platforms,
                      const Needs &needs) {
  std::string title;
  for (const Loaded &l : loaded) title += (title.empty() ? "" : ", ") + l.deliverable;
  std::string index = std::string(kHead) + "<title>" + title + " " VH_VERSION "</title>\n</head>\n"
                      "<body>\n<header>\n<h1>" + title + " <span class=\"version\">version " VH_VERSION
                      "</span></h1>\n<p class=\"build\">Version <b>" VH_VERSION "</b>, built " +
                      BuildDate() + ". Libraries for " + PlatformList(platforms) + ".</p>\n" +
                      NeedsParagraph(needs) +
                      "<p>The modules and classes this plugin adds to your projects. Install: quit "
                      "Xojo, remove any older copy of the plugin from the <code>Plugins</code> "
                      "folder (two copies of one plugin stop projects from compiling), copy the "
                      "<code>.xojo_plugin</code> file into the <code>Plugins</code> folder next to "
                      "the Xojo application, start Xojo.</p>\n"
                      "</header>\n<main>\n"
                      "<table class=\"owners\">\n<thead><tr><th>Module or class</th><th>What it "
                      "offers</th></tr></thead>\n<tbody>\n";
  for (const Loaded &l : loaded) {
    for (const auto &owner : l.owners) {
      const helpdocs::OwnerDoc &doc = *ownerDocs.at(owner.name);
      index += "<tr><td><a href=\"" + owner.name + ".html\">" + owner.name + "</a><span class=\"kind\">" +
               xojohost::KindWord(owner.kind) + "</span></td><td>" + doc.summary + "</td></tr>\n";
    }
  }
  index += "</tbody>\n</table>\n<h2 id=\"members\">Every member</h2>\n"
           "<p><input type=\"search\" id=\"search\" placeholder=\"Search members\" "
           "aria-label=\"Search members\"></p>\n<ul id=\"member-index\">\n";
  for (const Loaded &l : loaded) {
    for (const auto &owner : l.owners) {
      for (const auto &m : owner.members) {
        const helpdocs::MemberDoc &md = *memberDocs.at({owner.name, m.line});
        index += "<li><a href=\"" + PageOf(owner.name, m.declaration.name) + ".html#" + Anchor(m, md) +
                 "\">" + owner.name + "." + Escape(Title(m, md)) + "</a> <code>" +
                 Escape(Signature(owner, m)) + "</code></li>\n";
      }
    }
  }
  index += "</ul>\n</main>\n" + std::string(kSearchScript) + "</body>\n</html>\n";
  return index;
}

// "method", "shared method", "property", "shared property".
std::string MemberKindWord(const xojohost::Owner &owner, const xojohost::Member &m) {
  bool shared = owner.kind == xojohost::OwnerKind::Class && m.IsShared();
  if (m.IsProperty()) return shared ? "shared property" : "property";
  return shared ? "shared method" : "method";
}

// The parameters as Xojo code writes them, the extended value left out:
// "bit As Integer", "owner As Window, Assigns value As Boolean".
std::string ParameterList(const xojohost::Member &m) {
  std::string list;
  for (const auto &p : m.declaration.parameters) {
    if (p.extends) continue;
    list += (list.empty() ? "" : ", ") + std::string(p.assigns ? "Assigns " : "") + p.name + " As " +
            XojoType(p.type);
  }
  return list;
}

// The type a member extends ("MemoryBlock"), or "" for none.
std::string ExtendedType(const xojohost::Member &m) {
  for (const auto &p : m.declaration.parameters) {
    if (p.extends) return XojoType(p.type);
  }
  return "";
}

// The member as Xojo's Language Reference writes it, from its registered
// line: "MemoryBlock.BitSet(bit As Integer)",
// "VornhaldGUIDUtilities.GenerateGUID(formated As Boolean) As String",
// "OSXDockTile.Label As String".
std::string Signature(const xojohost::Owner &owner, const xojohost::Member &m) {
  std::string extended = ExtendedType(m);
  std::string params = ParameterList(m);
  std::string text = (extended.empty() ? owner.name : extended) + "." + m.declaration.name;
  if (!params.empty()) text += "(" + params + ")";
  if (!m.declaration.returnType.empty()) text += " As " + XojoType(m.declaration.returnType);
  return text;
}

// The parameter table of a form, without the extended value (said once,
// above it), and what it returns.
std::string ParameterTable(const xojohost::Member &m, const helpdocs::MemberDoc &md) {
  std::string text;
  std::string rows;
  for (size_t i = 0; i < m.declaration.parameters.size(); ++i) {
    const auto &p = m.declaration.parameters[i];
    if (p.extends) {
      text += "<p class=\"extends\">Extends <code>" + Escape(XojoType(p.type)) +
              "</code>: called on a value of that type, <code>" + Escape(p.name) + "</code>, " +
              md.params[i].meaning + ".</p>\n";
      continue;
    }
    std::string how = p.assigns ? " <span class=\"how\">Assigns: the value after =</span>" : "";
    rows += "<tr><td><code>" + Escape(p.name) + "</code>" + how + "</td><td><code>" +
            Escape(XojoType(p.type)) + "</code></td><td>" + md.params[i].meaning + "</td></tr>\n";
  }
  if (!rows.empty()) {
    text += "<table class=\"params\">\n<thead><tr><th>Parameter</th><th>Type</th><th>Description</th>"
            "</tr></thead>\n<tbody>\n" + rows + "</tbody>\n</table>\n";
  }
  if (!m.declaration.returnType.empty()) {
    text += "<p class=\"returns\">Returns <code>" + Escape(XojoType(m.declaration.returnType)) +
            "</code>: " + md.returns + ".</p>\n";
  }
  return text;
}

// On which threads a member may be called, on the platforms described: only
// a claim that holds on every platform it names.
std::string ThreadsLine(const helpdocs::MemberDoc &md, const std::vector<Platform> &platforms) {
  std::vector<std::string> any, mainOnly;
  for (const auto &p : platforms) {
    bool mac = p.sentence == &helpdocs::PlatformDoc::onMac;
    (mac && md.mainThreadOnMac ? mainOnly : any).push_back(Escape(p.label));
  }
  std::string line = "<p class=\"threads\">Threads: ";
  if (mainOnly.empty()) return line + "may be called from any thread.</p>\n";
  auto joined = [](const std::vector<std::string> &labels) {
    std::string text;
    for (const auto &l : labels) text += (text.empty() ? "" : "; ") + l;
    return text;
  };
  line += joined(mainOnly) + ": the main thread only; on any other thread it raises "
          "<code>ThreadAccessingUIException</code> and " + std::string(md.mainThreadOnMac) + ".";
  if (!any.empty()) line += " " + joined(any) + ": any thread.";
  return line + "</p>\n";
}

// The compatibility of a member: what it does on each operating system of
// the package (one line when that is the same everywhere), on which threads
// it may be called, the project types its flags allow, and the version that
// added it.
std::string Compatibility(const xojohost::Member &m, const helpdocs::MemberDoc &md,
                          const helpdocs::OwnerDoc &owner, const std::vector<Platform> &platforms) {
  std::vector<std::string> sentences;
  for (const auto &p : platforms) {
    sentences.push_back(md.platforms.*p.sentence ? md.platforms.*p.sentence : owner.platforms.*p.sentence);
  }
  bool same = std::all_of(sentences.begin(), sentences.end(),
                          [&](const std::string &s) { return s == sentences.front(); });
  std::string rows;
  if (same && platforms.size() > 1) {
    rows = "<tr><th>Every platform</th><td>" + sentences.front() + "</td></tr>\n";
  } else {
    for (size_t i = 0; i < platforms.size(); ++i) {
      rows += "<tr><th>" + Escape(platforms[i].label) + "</th><td>" + sentences[i] + "</td></tr>\n";
    }
  }
  return "<div class=\"compat\">\n<h3>Compatibility</h3>\n<p class=\"compat-line\">Platforms: " +
         PlatformList(platforms) + ". Project types: " + ProjectTypes(m) +
         ".</p>\n<table class=\"platforms\">\n" + rows + "</table>\n" + ThreadsLine(md, platforms) +
         "<p class=\"since\">Added in version " + md.since + " of " + owner.deliverable + ".</p>\n" +
         "</div>\n";
}

// One form of a member, as a page of Xojo's Language Reference has it: the
// signature, the registered declaration, the parameters and result, what it
// does, notes, sample code and compatibility.
std::string FormSection(const xojohost::Owner &owner, const xojohost::Member &m,
                        const helpdocs::MemberDoc &md, const helpdocs::OwnerDoc &doc,
                        const std::vector<Platform> &platforms) {
  std::string section = "<section class=\"member\" id=\"" + Anchor(m, md) + "\">\n<h2>" +
                        Escape(Title(m, md)) + " <span class=\"kind\">" + MemberKindWord(owner, m) +
                        "</span></h2>\n<p class=\"signature\"><code>" + Escape(Signature(owner, m)) +
                        "</code></p>\n" + ParameterTable(m, md) + "<p>" + md.summary + "</p>\n";
  if (!md.notes.empty()) {
    section += "<h3>Notes</h3>\n<ul class=\"notes\">\n";
    for (const char *note : md.notes) section += std::string("<li>") + note + "</li>\n";
    section += "</ul>\n";
  }
  section += "<h3>Sample code</h3>\n<pre class=\"example\">" + Escape(md.example) + "</pre>\n";
  section += Compatibility(m, md, doc, platforms);
  section += "<p class=\"decl-label\">Registered declaration (the line the plugin hands to Xojo):</p>\n"
             "<pre class=\"decl\">" + Escape(m.line) + "</pre>\n</section>\n";
  return section;
}

// The owner's built-ins that overlap, each with when to use which.
std::string BuiltinLinks(const helpdocs::OwnerDoc &doc) {
  std::string links;
  for (const auto &s : doc.seeAlso) {
    links += "<li><a href=\"" + std::string(kXojoDocs) + s.url + "\">" + s.name + "</a>: " + s.when +
             "</li>\n";
  }
  return links;
}

// The page of one member name: each of its forms, then what to read beside
// it: its module or class, related members, the overlapping built-ins.
std::string MemberPage(const xojohost::Owner &owner, const std::string &name,
                       const std::vector<const xojohost::Member *> &forms, const helpdocs::OwnerDoc &doc,
                       const MemberDocs &memberDocs, const std::vector<Platform> &platforms) {
  std::string page = std::string(kHead) + "<title>" + owner.name + "." + name + "</title>\n</head>\n<body>\n"
                     "<nav><a href=\"index.html\">" + doc.deliverable + " " VH_VERSION "</a> <a href=\"" +
                     owner.name + ".html\">" + owner.name + "</a></nav>\n<header>\n<h1>" + owner.name +
                     "." + name + "</h1>\n<p class=\"platform\">" +
                     (forms.size() > 1 ? std::to_string(forms.size()) + " forms. " : std::string()) +
                     "In <code>" + owner.name + "</code> (" + xojohost::KindWord(owner.kind) +
                     "), library <code>" + doc.deliverable + "</code>.</p>\n</header>\n<main>\n";
  for (const xojohost::Member *m : forms) {
    page += FormSection(owner, *m, *memberDocs.at({owner.name, m->line}), doc, platforms);
  }
  std::vector<std::string> related;
  for (const auto &r : helpdocs::RelatedMembers()) {
    if (owner.name == r.owner && name == r.name) related.assign(r.others.begin(), r.others.end());
  }
  page += "<div class=\"see-also\">\n<h3>See also</h3>\n<ul class=\"see-also\">\n<li><a href=\"" +
          owner.name + ".html\">" + owner.name + "</a> " + xojohost::KindWord(owner.kind) +
          ": its threads, platforms and every member</li>\n";
  for (const auto &r : related) {
    for (const auto &n : ByName(owner)) {
      if (!standin::SameName(n.first, r)) continue;
      const helpdocs::MemberDoc &rd = *memberDocs.at({owner.name, n.second.front()->line});
      page += "<li><a href=\"" + PageOf(owner.name, n.first) + ".html\">" + owner.name + "." + n.first +
              "</a>: " + rd.summary + "</li>\n";
    }
  }
  page += BuiltinLinks(doc) + "</ul>\n</div>\n</main>\n</body>\n</html>\n";
  return page;
}

// The page of one module or class: its summary, threads, platform guidance
// and related built-ins, and a table of its members, each form a row
// linking its page.
std::string OwnerPage(const xojohost::Owner &owner, const helpdocs::OwnerDoc &doc,
                      const MemberDocs &memberDocs, const std::vector<Platform> &platforms) {
  std::string page = std::string(kHead) + "<title>" + owner.name + "</title>\n</head>\n<body>\n"
                     "<nav><a href=\"index.html\">" + doc.deliverable + " " VH_VERSION
                     "</a></nav>\n<header>\n<h1>" + owner.name + " <span class=\"kind\">" +
                     xojohost::KindWord(owner.kind) + "</span></h1>\n<p>" + doc.summary +
                     "</p>\n<p class=\"platform\">Library <code>" + doc.deliverable +
                     "</code>, for " + PlatformList(platforms) + ".</p>\n</header>\n";
  if (doc.warning) page += "<p class=\"warning\">" + std::string(doc.warning) + "</p>\n";
  page += "<main>\n";
  for (bool properties : {false, true}) {
    std::string rows;
    for (const auto &m : owner.members) {
      if (m.IsProperty() != properties) continue;
      const helpdocs::MemberDoc &md = *memberDocs.at({owner.name, m.line});
      std::string params = ParameterList(m);
      std::string extended = ExtendedType(m);
      rows += "<tr><td><a href=\"" + PageOf(owner.name, m.declaration.name) + ".html#" + Anchor(m, md) +
              "\">" + Escape(Title(m, md)) + "</a></td><td>" +
              (params.empty() ? std::string() : "<code>" + Escape(params) + "</code>") +
              (extended.empty() ? std::string() : " <span class=\"how\">extends " + Escape(extended) + "</span>") +
              "</td><td>" +
              (m.declaration.returnType.empty() ? std::string()
                                                : "<code>" + Escape(XojoType(m.declaration.returnType)) + "</code>") +
              "</td><td>" + md.summary + "</td></tr>\n";
    }
    if (rows.empty()) continue;
    page += std::string("<h3>") + (properties ? "Properties" : "Methods") +
            "</h3>\n<table class=\"members\">\n<thead><tr><th>Name</th><th>Parameters</th><th>Returns</th>"
            "<th>What it does</th></tr></thead>\n<tbody>\n" + rows + "</tbody>\n</table>\n";
  }
  page += "<h3>Threads</h3>\n<p>" + std::string(doc.threads) + "</p>\n<p>" + kPreemptiveThreads + "</p>\n";
  if (doc.targets) page += "<h3>Platforms</h3>\n<p>" + std::string(doc.targets) + "</p>\n";
  page += "<h3>See also</h3>\n<ul class=\"see-also\">\n<li><a href=\"index.html#members\">" +
          std::string(doc.deliverable) + "</a>: every module, class and member of the library</li>\n" +
          BuiltinLinks(doc) + "</ul>\n";
  page += "</main>\n</body>\n</html>\n";
  return page;
}

// --check-examples: every ```xojo block of a Markdown file (the README's
// samples) checked as the Help's examples are, against the plugins given
// and the --oldest Xojo; 1 with each problem printed when one does not
// compile.
int CheckMarkdownExamples(const Options &options, const std::vector<Loaded> &loaded) {
  std::ifstream in(options.checkExamples, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && text.empty()) {
    std::fprintf(stderr, "vh-help: cannot read %s\n", options.checkExamples.c_str());
    return 1;
  }
  std::vector<xojohost::Owner> all;
  for (const Loaded &l : loaded) all.insert(all.end(), l.owners.begin(), l.owners.end());
  const std::string open = "```xojo\n", close = "\n```";
  int blocks = 0, failures = 0;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    size_t start = at + open.size(), end = text.find(close, start);
    if (end == std::string::npos) break;
    ++blocks;
    for (const auto &p : helpdocs::CheckExample(text.substr(start, end - start), all, options.oldest)) {
      std::fprintf(stderr, "vh-help: %s, block %d: %s\n", options.checkExamples.c_str(), blocks, p.c_str());
      ++failures;
    }
    at = end + close.size();
  }
  if (blocks == 0) {
    std::fprintf(stderr, "vh-help: %s has no xojo block\n", options.checkExamples.c_str());
    return 1;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  if (options.version) {
    std::printf("%s\n", VH_VERSION);
    return 0;
  }

  std::vector<Loaded> loaded;
  if (!LoadPlugins(options.plugins, &loaded)) return 1;
  if (!options.checkExamples.empty()) return CheckMarkdownExamples(options, loaded);

  OwnerDocs ownerDocs;
  for (const auto &d : helpdocs::Owners()) ownerDocs[d.owner] = &d;
  MemberDocs memberDocs;
  for (const auto &m : helpdocs::Members()) memberDocs[{m.owner, m.line}] = &m;
  std::vector<Platform> platforms;
  std::vector<const FolderInfo *> folders;
  if (!PlatformsOf(options, loaded, &platforms, &folders)) return 1;
  Needs needs = PackageNeeds(loaded, folders);
  std::vector<std::string> problems = Mismatches(loaded, ownerDocs, memberDocs, platforms, needs.oldest);
  if (!problems.empty()) {
    for (const auto &p : problems) std::fprintf(stderr, "vh-help: %s\n", p.c_str());
    return 1;
  }

  const std::string &out = options.out;
  mkdir(out.c_str(), 0755);
  if (!CopyStylesheet(options.css, out)) return 1;
  if (!Write(out + "/index.html", IndexPage(loaded, ownerDocs, memberDocs, platforms, needs))) {
    std::fprintf(stderr, "vh-help: cannot write %s/index.html\n", out.c_str());
    return 1;
  }
  for (const Loaded &l : loaded) {
    for (const auto &owner : l.owners) {
      const helpdocs::OwnerDoc &doc = *ownerDocs.at(owner.name);
      std::vector<std::pair<std::string, std::string>> pages = {
          {owner.name, OwnerPage(owner, doc, memberDocs, platforms)}};
      for (const auto &[name, forms] : ByName(owner)) {
        pages.push_back({PageOf(owner.name, name), MemberPage(owner, name, forms, doc, memberDocs, platforms)});
      }
      for (const auto &[stem, page] : pages) {
        if (!Write(out + "/" + stem + ".html", page)) {
          std::fprintf(stderr, "vh-help: cannot write %s/%s.html\n", out.c_str(), stem.c_str());
          return 1;
        }
      }
    }
  }
  return 0;
}
