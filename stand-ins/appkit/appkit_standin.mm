// The AppKit and CoreFoundation stand-in: Objective-C classes on GCC's
// runtime for the messages VHBrimtool5 sends, the CoreFoundation string
// calls, and the test-facing controls of appkit_standin.h.
#include "appkit_standin.h"

#include <objc/runtime.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "appkit_seam.h"
#include "hex.h"

NSApplication *NSApp = nil;

namespace {

enum class Kind { Application, Window, Tile, String, Event };

// What one stand-in object holds. Objects live until the next Reset, so a use
// after release is seen and reported rather than undefined.
struct ObjectState {
  Kind kind = Kind::String;
  std::string name;
  id object = nil;
  // Application and Window
  NSDockTile *tile = nil;
  // Window
  NSRect frame = {{0, 0}, {0, 0}};
  double titleBar = 0;
  // Tile
  std::optional<std::u16string> label;
  NSString *labelObject = nil;  // what badgeLabel hands out; the tile's
  uint8_t showsAnswer = 0;
  std::vector<uint8_t> showsSettings;
  int displays = 0;
  // String
  std::u16string units;
  int references = 0;
  bool ownedByTile = false;
};

struct World {
  std::vector<std::unique_ptr<ObjectState>> states;
  std::map<const void *, ObjectState *> byAddress;
  NSApplication *application = nil;
  int windows = 0;
  int strings = 0;
  std::vector<std::string> calls;
  std::vector<std::string> errors;
  // VornhaldEvents
  NSWindow *keyWindow = nil;
  CGRect mainDisplay = {{0, 0}, {1440, 900}};
  CGPoint pointer = {0, 0};
  NSUInteger buttons = 0;
  double doubleClickInterval = 0.5;
  bool eventCreateFails = false;
  int events = 0;
  // pthread_main_np, asked from any thread
  std::atomic<int> mainThreadAnswer{-1};  // -1: the truth; 0 or 1: scripted
  std::atomic<int> mainThreadQueries{0};
};

World &TheWorld() {
  static World world;
  return world;
}

ObjectState *StateOf(const void *object) {
  auto &map = TheWorld().byAddress;
  auto it = map.find(object);
  return it == map.end() ? nullptr : it->second;
}

id Make(const char *className, Kind kind, const std::string &name) {
  Class cls = objc_getClass(className);
  id object = class_createInstance(cls, 0);
  auto state = std::make_unique<ObjectState>();
  state->kind = kind;
  state->name = name;
  state->object = object;
  World &world = TheWorld();
  world.byAddress[object] = state.get();
  world.states.push_back(std::move(state));
  return object;
}

NSDockTile *MakeTile(const std::string &owner) {
  return (NSDockTile *)Make("NSDockTile", Kind::Tile, owner + ".tile");
}

NSString *MakeString(const std::u16string &units, bool ownedByTile) {
  World &world = TheWorld();
  id object = Make("NSString", Kind::String, "cf#" + std::to_string(++world.strings));
  ObjectState *state = StateOf(object);
  state->units = units;
  state->references = 1;
  state->ownedByTile = ownedByTile;
  return (NSString *)object;
}

void Call(const std::string &line) { TheWorld().calls.push_back(line); }
void Error(const std::string &line) { TheWorld().errors.push_back(line); }

std::string Quote(const std::u16string &units) {
  auto utf8 = appkit_standin::ToUTF8(units);
  return utf8 ? "\"" + *utf8 + "\"" : "(unpaired surrogate)";
}

using standin::Hex;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
std::string PointText(CGPoint point) { return "{" + Number(point.x) + ", " + Number(point.y) + "}"; }
std::string RectText(CGRect rect) {
  return "{" + Number(rect.origin.x) + ", " + Number(rect.origin.y) + ", " +
         Number(rect.size.width) + ", " + Number(rect.size.height) + "}";
}
std::string ObjectName(const void *object) {
  if (!object) return "nil";
  ObjectState *state = StateOf(object);
  return state ? state->name : "unknown";
}

// A string handed to a CoreFoundation call or a message: live and known, else
// the misuse is recorded and null comes back.
ObjectState *LiveString(const void *text, const char *use) {
  if (!text) {
    Error(std::string(use) + " of a null string");
    return nullptr;
  }
  ObjectState *state = StateOf(text);
  if (!state || state->kind != Kind::String) {
    Error(std::string(use) + " of something that is not a string");
    return nullptr;
  }
  if (state->references <= 0) {
    Error(std::string(use) + " of " + state->name + " after its release");
    return nullptr;
  }
  return state;
}

void DropLabelObject(ObjectState *tile) {
  if (!tile->labelObject) return;
  ObjectState *old = StateOf(tile->labelObject);
  if (old && old->references > 0) --old->references;
  tile->labelObject = nil;
}

// UTF-8 to UTF-16; a malformed sequence gives U+FFFD.
std::u16string FromUTF8(const std::string &bytes) {
  std::u16string out;
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned lead = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    uint32_t code = lead;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07;
    } else if (lead >= 0x80) {
      extra = 4;  // not a lead byte
    }
    bool ok = extra < 4 && i + extra < n;
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

}  // namespace

// --- The classes -------------------------------------------------------------

@implementation NSObject
@end

@implementation NSString
@end

@implementation NSDockTile
- (NSString *)badgeLabel {
  ObjectState *state = StateOf(self);
  if (state->label && !state->labelObject) state->labelObject = MakeString(*state->label, true);
  Call(state->name + " badgeLabel -> " +
       appkit_standin::Name((__bridge CFStringRef)state->labelObject));
  return state->labelObject;
}
- (void)setBadgeLabel:(NSString *)label {
  ObjectState *state = StateOf(self);
  if (!label) {
    Call(state->name + " setBadgeLabel: nil");
    DropLabelObject(state);
    state->label.reset();
    return;
  }
  ObjectState *text = LiveString((__bridge CFStringRef)label, "setBadgeLabel:");
  Call(state->name + " setBadgeLabel: " + appkit_standin::Name((__bridge CFStringRef)label) +
       (text ? " " + Quote(text->units) : ""));
  if (!text) return;
  // The tile keeps a copy of the text, as AppKit does.
  DropLabelObject(state);
  state->label = text->units;
}
- (void)display {
  ObjectState *state = StateOf(self);
  Call(state->name + " display");
  ++state->displays;
}
// Answers whatever byte the test chose, 2 included: no BOOL check on the way out.
- (BOOL)showsApplicationBadge __attribute__((no_sanitize("bool"))) {
  ObjectState *state = StateOf(self);
  Call(state->name + " showsApplicationBadge -> " + std::to_string(state->showsAnswer));
  BOOL answer;
  static_assert(sizeof answer == 1, "BOOL is one byte");
  std::memcpy(&answer, &state->showsAnswer, 1);
  return answer;
}
- (void)setShowsApplicationBadge:(BOOL)flag {
  ObjectState *state = StateOf(self);
  uint8_t byte;
  std::memcpy(&byte, &flag, 1);
  Call(state->name + " setShowsApplicationBadge: " + std::to_string(byte));
  state->showsSettings.push_back(byte);
}
@end

@implementation NSApplication
// The process starts with its application object, as an AppKit program does.
+ (void)load {
  appkit_standin::Reset();
}
- (NSDockTile *)dockTile {
  ObjectState *state = StateOf(self);
  Call(state->name + " dockTile");
  return state->tile;
}
- (NSWindow *)keyWindow {
  NSWindow *window = TheWorld().keyWindow;
  Call(StateOf(self)->name + " keyWindow -> " + ObjectName(window));
  return window;
}
@end

@implementation NSWindow
- (NSDockTile *)dockTile {
  ObjectState *state = StateOf(self);
  Call(state->name + " dockTile");
  return state->tile;
}
- (NSRect)frame {
  ObjectState *state = StateOf(self);
  Call(state->name + " frame -> " + RectText(state->frame));
  return state->frame;
}
- (NSRect)contentRectForFrameRect:(NSRect)frameRect {
  ObjectState *state = StateOf(self);
  NSRect content = frameRect;
  content.size.height -= static_cast<CGFloat>(state->titleBar);
  Call(state->name + " contentRectForFrameRect: " + RectText(frameRect) + " -> " +
       RectText(content));
  return content;
}
@end

@implementation NSEvent
+ (NSUInteger)pressedMouseButtons {
  NSUInteger buttons = TheWorld().buttons;
  Call("NSEvent pressedMouseButtons -> " + std::to_string(buttons));
  return buttons;
}
+ (NSTimeInterval)doubleClickInterval {
  double seconds = TheWorld().doubleClickInterval;
  Call("NSEvent doubleClickInterval -> " + Number(seconds));
  return seconds;
}
@end

// --- libSystem -----------------------------------------------------------------

int pthread_main_np(void) {
  World &world = TheWorld();
  ++world.mainThreadQueries;
  const int scripted = world.mainThreadAnswer.load();
  if (scripted >= 0) return scripted;
  return syscall(SYS_gettid) == getpid() ? 1 : 0;
}

// --- CoreGraphics --------------------------------------------------------------

CGError CGWarpMouseCursorPosition(CGPoint point) {
  Call("CGWarpMouseCursorPosition(" + PointText(point) + ")");
  TheWorld().pointer = point;
  return 0;
}

CGEventRef CGEventCreate(CGEventSourceRef source) {
  World &world = TheWorld();
  std::string line = std::string("CGEventCreate(") + (source ? "source" : "NULL") + ") -> ";
  if (world.eventCreateFails) {
    Call(line + "NULL");
    return nullptr;
  }
  id event = Make("NSObject", Kind::Event, "event" + std::to_string(++world.events));
  StateOf(event)->references = 1;
  Call(line + StateOf(event)->name);
  return (__bridge CGEventRef)event;
}

CGPoint CGEventGetLocation(CGEventRef event) {
  ObjectState *state = StateOf(event);
  if (!state || state->kind != Kind::Event || state->references <= 0) {
    Error("CGEventGetLocation of " + ObjectName(event) + ", not a live event");
  }
  CGPoint location = TheWorld().pointer;
  Call("CGEventGetLocation(" + ObjectName(event) + ") -> " + PointText(location));
  return location;
}

CGDirectDisplayID CGMainDisplayID(void) {
  Call("CGMainDisplayID() -> 1");
  return 1;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
  CGRect bounds = display == 1 ? TheWorld().mainDisplay : CGRect{{0, 0}, {0, 0}};
  Call("CGDisplayBounds(" + std::to_string(display) + ") -> " + RectText(bounds));
  return bounds;
}

// --- CoreFoundation ----------------------------------------------------------

CFIndex CFStringGetLength(CFStringRef text) {
  ObjectState *state = LiveString(text, "CFStringGetLength");
  CFIndex length = state ? static_cast<CFIndex>(state->units.size()) : 0;
  Call("CFStringGetLength(" + appkit_standin::Name(text) + ") -> " + std::to_string(length));
  return length;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  CFIndex size = kCFNotFound;
  // UTF-8 takes at most three bytes for each UTF-16 unit (a surrogate pair,
  // two units, takes four).
  if (encoding == kCFStringEncodingUTF8 && length >= 0 && length <= LONG_MAX / 3) size = length * 3;
  Call("CFStringGetMaximumSizeForEncoding(" + std::to_string(length) + ", " + Hex(encoding) +
       ") -> " + std::to_string(size));
  return size;
}

Boolean CFStringGetCString(CFStringRef text, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  ObjectState *state = LiveString(text, "CFStringGetCString");
  bool ok = false;
  if (state && buffer && bufferSize > 0 && encoding == kCFStringEncodingUTF8) {
    auto bytes = appkit_standin::ToUTF8(state->units);
    if (bytes && bytes->size() + 1 <= static_cast<size_t>(bufferSize)) {
      std::memcpy(buffer, bytes->data(), bytes->size());
      buffer[bytes->size()] = '\0';
      ok = true;
    }
  }
  Call("CFStringGetCString(" + appkit_standin::Name(text) + ", " + std::to_string(bufferSize) +
       ", " + Hex(encoding) + ") -> " + (ok ? "true" : "false"));
  return ok ? 1 : 0;
}

void CFRelease(CFTypeRef object) {
  ObjectState *event = StateOf(object);
  if (event && event->kind == Kind::Event) {
    Call("CFRelease(" + event->name + ")");
    if (event->references <= 0) {
      Error("CFRelease of " + event->name + " after its release");
    } else {
      --event->references;
    }
    return;
  }
  Call("CFRelease(" + appkit_standin::Name(static_cast<CFStringRef>(object)) + ")");
  ObjectState *state = LiveString(object, "CFRelease");
  if (!state) return;
  if (state->ownedByTile) Error("CFRelease of " + state->name + ", which its tile owns");
  --state->references;
}

// --- Test controls -------------------------------------------------------------

namespace appkit_standin {

void Reset() {
  World &world = TheWorld();
  for (auto &state : world.states) object_dispose(state->object);
  world.states.clear();
  world.byAddress.clear();
  world.windows = 0;
  world.strings = 0;
  world.calls.clear();
  world.errors.clear();
  world.keyWindow = nil;
  world.mainDisplay = CGRect{{0, 0}, {1440, 900}};
  world.pointer = CGPoint{0, 0};
  world.buttons = 0;
  world.doubleClickInterval = 0.5;
  world.eventCreateFails = false;
  world.events = 0;
  world.mainThreadAnswer = -1;
  world.mainThreadQueries = 0;
  world.application = (NSApplication *)Make("NSApplication", Kind::Application, "app");
  StateOf(world.application)->tile = MakeTile("app");
  NSApp = world.application;
}

void SetMainThreadAnswer(std::optional<bool> answer) {
  TheWorld().mainThreadAnswer = answer ? (*answer ? 1 : 0) : -1;
}
int MainThreadQueries() { return TheWorld().mainThreadQueries; }

void SetApplicationPresent(bool present) { NSApp = present ? TheWorld().application : nil; }

NativeWindow NewWindow() {
  std::string name = "window" + std::to_string(++TheWorld().windows);
  id window = Make("NSWindow", Kind::Window, name);
  StateOf(window)->tile = MakeTile(name);
  return reinterpret_cast<NativeWindow>(window);
}

namespace {
ObjectState *ApplicationTile() { return StateOf(StateOf(TheWorld().application)->tile); }
ObjectState *WindowTile(NativeWindow window) {
  ObjectState *state = StateOf(reinterpret_cast<void *>(window));
  if (!state || state->kind != Kind::Window) {
    std::fprintf(stderr, "appkit stand-in: not a window\n");
    std::abort();
  }
  return StateOf(state->tile);
}
}  // namespace

std::optional<std::u16string> ApplicationBadge() { return ApplicationTile()->label; }

void SetApplicationBadge(const std::optional<std::u16string> &text) {
  ObjectState *tile = ApplicationTile();
  DropLabelObject(tile);
  tile->label = text;
}

int ApplicationDisplays() { return ApplicationTile()->displays; }

void SetShowsBadgeAnswer(NativeWindow window, uint8_t byte) { WindowTile(window)->showsAnswer = byte; }
std::vector<uint8_t> ShowsBadgeSettings(NativeWindow window) {
  return WindowTile(window)->showsSettings;
}
int WindowDisplays(NativeWindow window) { return WindowTile(window)->displays; }

namespace {
ObjectState *Window(NativeWindow window) {
  ObjectState *state = StateOf(reinterpret_cast<void *>(window));
  if (!state || state->kind != Kind::Window) {
    std::fprintf(stderr, "appkit stand-in: not a window\n");
    std::abort();
  }
  return state;
}
}  // namespace

// A test's coordinate as AppKit's: a float on 32-bit macOS (and in the
// stand-in built for 32-bit x86), else a double.
CGFloat Float(double value) { return static_cast<CGFloat>(value); }

void SetKeyWindow(NativeWindow window) {
  TheWorld().keyWindow = window ? (NSWindow *)Window(window)->object : nil;
}
void SetWindowFrame(NativeWindow window, const Rect &frame, double titleBar) {
  ObjectState *state = Window(window);
  state->frame = NSRect{{Float(frame.x), Float(frame.y)}, {Float(frame.width), Float(frame.height)}};
  state->titleBar = titleBar;
}
void SetMainDisplayBounds(const Rect &bounds) {
  TheWorld().mainDisplay =
      CGRect{{Float(bounds.x), Float(bounds.y)}, {Float(bounds.width), Float(bounds.height)}};
}
void SetPointer(double x, double y) { TheWorld().pointer = CGPoint{Float(x), Float(y)}; }
Rect Pointer() { return Rect{TheWorld().pointer.x, TheWorld().pointer.y, 0, 0}; }
void SetPressedMouseButtons(unsigned long buttons) { TheWorld().buttons = buttons; }
void SetDoubleClickInterval(double seconds) { TheWorld().doubleClickInterval = seconds; }
void SetEventCreateFails(bool fails) { TheWorld().eventCreateFails = fails; }
int LiveEvents() {
  int live = 0;
  for (const auto &state : TheWorld().states) {
    if (state->kind == Kind::Event && state->references > 0) ++live;
  }
  return live;
}

CFStringRef NewString(const std::u16string &units) {
  return (__bridge CFStringRef)MakeString(units, false);
}

const void *NewStringFromUTF8(const std::string &bytes) { return NewString(FromUTF8(bytes)); }

std::string Name(CFStringRef text) {
  if (!text) return "nil";
  ObjectState *state = StateOf(text);
  return state && state->kind == Kind::String ? state->name : "unknown";
}

int LiveStrings() {
  int live = 0;
  for (const auto &state : TheWorld().states) {
    if (state->kind == Kind::String && !state->ownedByTile && state->references > 0) ++live;
  }
  return live;
}

std::vector<std::string> Calls() { return TheWorld().calls; }
void ClearCalls() { TheWorld().calls.clear(); }
std::vector<std::string> Errors() { return TheWorld().errors; }

std::optional<std::string> ToUTF8(const std::u16string &units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return std::nullopt;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace appkit_standin

extern "C" const void *appkit_standin_NewStringFromUTF8(const char *bytes, size_t length) {
  return appkit_standin::NewStringFromUTF8(std::string(bytes, length));
}

extern "C" intptr_t appkit_standin_NewWindow(void) { return appkit_standin::NewWindow(); }
