/*
 * Holds the text of a Help reference as constant tables: one list describes the owners, one their
 * members, and one says which members point to which. The lists are joined by strings alone: the
 * owner name opens an entry in each of them, and the bare member name ties a related row to the
 * declarations it concerns. Passages that several members need are constants in the unnamed
 * namespace, so that one edit changes every entry using them. Each list is built on the first call
 * of its function and is read-only from then on. Descriptions and notes are already HTML, with
 * tags and entities in them, while the sample programs are plain text with raw ampersands and
 * comparison signs, so the two kinds cannot be written to a page in the same way.
 */
#include "member_docs.h"
#include "VHBrimtool3/declarations.h"
#include "VHBrimtool5/declarations.h"
#include "VHBrimtoolLinux/declarations.h"

namespace helpdocs {

namespace {

// Seven entries share this text: the three bit number forms, the setting and clearing byte offset
// forms, and the two run methods. Floor is what makes the rule hold below zero, where division
// that truncates would pick the wrong byte. Bit 13 gives byte 1 and, as 13 - 8 is 5, the bit of
// value &h04; bit -1 gives byte -1 and, as -1 + 8 is 7, the bit of value &h01. The samples further
// down depend on this numbering, so a change here means working their results out again.
constexpr const char *kBitNumbering =
    "Bits are numbered from the most significant bit: bit 0 is the bit of value "
    "<code>&amp;h80</code> in byte 0, bit 7 the bit of value <code>&amp;h01</code>, bit 8 the "
    "bit of value <code>&amp;h80</code> in byte 1. Bit <i>n</i> lies in byte "
    "<code>Floor(<i>n</i> / 8)</code>, at bit <code><i>n</i> - 8 * Floor(<i>n</i> / 8)</code> "
    "(0 to 7) of that byte, negative <i>n</i> included: bit -1 is bit 7 of the byte before, "
    "bit -8 its bit 0.";
// Used by all six single-bit entries, in both forms, which is why it names BitTst for the return
// value although setting and clearing give none. What counts is the byte the bit falls in, not the
// sign of an argument: in a block of 2 bytes, bits 0 to 15 are inside, bit 16 falls in byte 2 and
// bit -1 in byte -1, and both of those raise. The run methods have a text of their own below,
// because two blocks and a length come into play there.
constexpr const char *kInsideBlock =
    "When the byte addressed lies outside the block, before its first byte or after its last, "
    "the call raises an <code>OutOfBoundsException</code> and reads and writes nothing, as the "
    "block's own methods do; <code>BitTst</code> then returns False. So does a Nil block, with a "
    "<code>NilObjectException</code>. A block made from a <code>Ptr</code> has no known size: on "
    "it the byte is not checked and must lie inside the memory.";
// Goes first in the notes of the three byte offset entries, because the other notes speak of bits
// counted from the start of the block and this one reduces the two arguments to such a number. Its
// examples follow from the formula: 8 * 1 - 1 is 7, and 8 * -1 + 8 is 0. An offset outside the
// block can therefore still address a bit inside it; only the sum decides, and the range rule is
// applied to that sum.
constexpr const char *kOffsetForm =
    "The bit is counted from byte <code>byteOffset</code> of the block: this form addresses bit "
    "<code>8 * byteOffset + bit</code> of the block for arguments of either sign, so "
    "<code>mb.BitSet(1, -1)</code> is the same as <code>mb.BitSet(7)</code> and "
    "<code>mb.BitSet(-1, 8)</code> the same as <code>mb.BitSet(0)</code>; with "
    "<code>byteOffset</code> 0 it is the same as the form without it.";
// Shared by CopyBitsTo and CompareBits, and placed before the numbering note because it defines
// what the first bit of a run is. The formula is the one of the byte offset form with k added:
// byte offset 1 and bit offset -8 give 8 - 8 + 0, so the run starts at bit 0. In the copy sample,
// byte offset 0 and bit offset 4 with 8 bits take bits 4 to 11: the low half of &h5A, then the
// high half of &hC3, which makes &hAC.
constexpr const char *kRunNotes =
    "A run is given by a block, a byte offset and a bit offset; bit <i>k</i> of the run is bit "
    "<code>8 * byteOffset + bitOffset + k</code> of the block, for offsets of either sign: a run "
    "from byte offset 1 and bit offset -8 starts at bit 0. Runs may start at any bit.";
// The counterpart of the single-bit range text for calls with two blocks. The bytes that count are
// those the run covers, not just the one it starts in: 8 bits from bit 4 cover bits 4 to 11, so a
// block of one byte is too short for them although the run begins inside it. The Nil rule is
// stated apart from the length because an empty run touches no byte and yet still raises for a Nil
// block; the notes on a bitCount of 0 or less in both entries have to stay in step with that.
constexpr const char *kRunsInside =
    "When a byte that either run covers lies outside its block, before its first byte or after "
    "its last, the call raises an <code>OutOfBoundsException</code> and reads and writes nothing "
    "(<code>CompareBits</code> then returns False). A Nil block raises a "
    "<code>NilObjectException</code> and reads and writes nothing, whatever "
    "<code>bitCount</code> is (<code>CompareBits</code> then returns False). A block made from "
    "a <code>Ptr</code> has no known size: runs in it are not checked and must lie inside the "
    "memory.";

// VornhaldGUIDUtilities' members added with versions 7 and 4.
constexpr const char *kGUIDMembersSince = "1.2.0";
// Describes the same parameter in three GUID entries: the version 7 and version 4 generators and
// GUIDFromBytes. GenerateGUID has a longer text of its own, which also explains the spelling of
// the parameter's name, so a change of meaning has to be made in both places. The two lengths
// differ by the dashes: the groups 8, 4, 4, 4 and 12 add up to 32 digits, and four dashes between
// them make 36.
constexpr const char *kFormated =
    "True for the 36-character form with dashes, False for the 32 digits alone";
// The return value text of the three generators. It is a phrase in lower case without a closing
// full stop, as the return texts of the other entries are, so a replacement should keep that shape
// to read alike. GUIDFromBytes has a shorter wording of its own, and a change to the letter case
// or the encoding has to be carried over there by hand.
constexpr const char *kGUIDText =
    "upper-case hexadecimal text, in the groups 8-4-4-4-12 joined by dashes or without dashes; "
    "<b>no text encoding</b>";
// A note for the version 7 and version 4 generators only. GenerateGUID and GetEthernetAddress
// carry longer versions written out in their entries, the latter with another variable name in its
// line of code, so the advice stands in three places that must agree. Unlike the return texts this
// is a run of full sentences, since it is one item in a list of notes. The samples for
// GenerateGUID and GenerateGUIDv7 apply the same DefineEncoding call directly to the result.
constexpr const char *kNoEncoding =
    "The string comes back with no text encoding (its bytes are ASCII); give it one where that "
    "matters: <code>id = id.DefineEncoding(Encodings.ASCII)</code>.";
// Fills all three platform places of the bit module's owner entry, whose code does not depend on
// the system. It is worded without naming a platform so that the same constant can stand in each
// place. If one platform ever came to differ, that place would need its own text and the other two
// could no longer claim the same results as everywhere.
constexpr const char *kSameEverywhere = "the same code and the same results as on every other platform.";
// Stands in the first two platform places of OSXDockTile, which are Windows and Linux; the third,
// macOS, is nullptr there because the owner's description already covers it. The behaviour told
// here is repeated in short form near the end of the member entries, as in "gives False" and
// "changes nothing", so the two have to be kept alike. The quotation marks are escaped for C++
// only and reach the page as an empty pair of quotes.
constexpr const char *kDockElsewhere =
    "registered so that Mac code compiles for every target: <code>Label</code> reads \"\" and "
    "assignments are ignored; <code>ShowsWindowApplicationBadge</code> reads False and "
    "assignments are ignored.";
// Where Xojo 2021r3's Desktop classes are stated.
#define VH_DESKTOP_SOURCE                                                                   \
  " (<a href=\"https://documentation.xojo.com/versions/2022r3/resources/api_2_guidelines.html\">" \
  "Xojo's API 2 guidelines</a>)"
// First note of the two entries that take a Window, so that a reader who lands on either form sees
// at once which kind of project it is for. The source reference is a macro and not another
// constant because the compiler joins neighbouring string literals only; a pointer could not be
// spliced into the middle of the sentence. The macro's text begins with a space and ends with its
// closing bracket, which is why the literal after it starts directly with the semicolon.
constexpr const char *kWindowForm =
    "The form for <code>Window</code>, the window class of projects made before Xojo 2021r3"
    VH_DESKTOP_SOURCE "; Desktop projects use the <code>DesktopWindow</code> form.";
// The mirror of the Window text, used by the two DesktopWindow entries; each names the other form,
// so renaming a form touches both. Here the macro falls inside a bracket that is already open, so
// the literal after it begins by closing that bracket. The macro is undefined right after this
// last use, which keeps it out of the tables below; a further text that needs the reference has to
// be placed before that line.
constexpr const char *kDesktopForm =
    "The form for <code>DesktopWindow</code>, the window class of Desktop projects (Xojo 2021r3 "
    "and later" VH_DESKTOP_SOURCE "); older projects use the <code>Window</code> form.";
#undef VH_DESKTOP_SOURCE

}  // namespace

// Gives one entry for each class or module, filled by position: name, a second name that matches
// one of the included directories, description, the texts for Windows, Linux and macOS in that
// order, threading, a general note or nullptr, Xojo's own counterparts with a page path, and a
// closing remark. Only the bit module has the closing remark, about its numbering running the
// other way from common use; the other entries end earlier. Since fields are matched by place, a
// text inserted or dropped in the middle shifts what follows into the wrong field, often without a
// compile error.
const std::vector<OwnerDoc> &Owners() {
  // A static inside the function is built when control first passes here, and C++ makes threads
  // that arrive together wait for that one construction. Code that runs before main can therefore
  // call this function as well, because the shared texts above are compile-time constants and need
  // no start-up of their own. An empty pair of braces in the platform place, as the entry for the
  // pointer and input settings has, means no text at owner level; there the differences are told
  // in the general note and in the member entries.
  static const std::vector<OwnerDoc> owners = {
      {"VornhaldBitwiseModule", "VHBrimtool3",
       "Whole-number helpers (the high and low word, byte-order swaps, shifts without sign "
       "extension) and bit access inside <code>MemoryBlock</code>s: test, set and clear one bit, "
       "copy and compare runs of bits at any alignment. The bit methods extend "
       "<code>MemoryBlock</code>, so they are called on a block: <code>mb.BitSet(3)</code>.",
       {kSameEverywhere, kSameEverywhere, kSameEverywhere},
       "Every member may be called from preemptive threads. The word methods share nothing; the "
       "bit methods share only the host's <code>MemoryBlock</code> conversion, looked up once. "
       "Two threads writing bits of the same bytes of one block at once must take turns (a "
       "<code>CriticalSection</code> or <code>Semaphore</code>), as with the block's own "
       "methods.",
       nullptr,
       {{"Bitwise", "math/bitwise.html",
         "<code>Bitwise.ShiftLeft</code>, <code>ShiftRight</code>, <code>BitAnd</code> and "
         "<code>BitOr</code> work on whole numbers of every width; use <code>BitShift</code> for a "
         "32-bit shift in either direction by a signed distance, without sign extension."},
        {"MemoryBlock", "language/memoryblock.html",
         "The block's own <code>Byte</code>, <code>UInt16Value</code> and <code>LittleEndian</code> "
         "read whole bytes and words; use the bit methods here to address single bits and runs of "
         "bits that do not start on a byte."}},
       "<b>Bit numbering:</b> bit 0 is the <b>most</b> significant bit of a byte (value "
       "<code>&amp;h80</code>) and bit 7 the least (<code>&amp;h01</code>), the reverse of "
       "counting from the least significant bit as <code>Bitwise</code> and most other code do. "
       "<code>mb.BitSet(0)</code> makes byte 0 <code>&amp;h80</code>, not <code>&amp;h01</code>."},
      {"VornhaldEvents", "VHBrimtool3",
       "The mouse pointer and the desktop's input settings: move and read the pointer, the mouse "
       "buttons, caret blinking, the double-click time and the double-click and drag distances. "
       "Every member is shared; no instance is ever made.",
       {},
       "On Windows and Linux every member may be called from preemptive threads; on Windows "
       "<code>LeftButtonIsDown</code>, <code>RightButtonIsDown</code> and "
       "<code>MiddleButtonIsDown</code> answer for the main thread only (on another thread they "
       "give that thread's own input state, where no button is down). On macOS every "
       "member but <code>GetMouse</code> may: <code>GetMouse</code> reads the application's key "
       "window, which AppKit lets only the main thread touch, so on any other thread it raises "
       "<code>ThreadAccessingUIException</code> and gives Nil; the others call CoreGraphics and "
       "<code>NSEvent</code> class methods that read system state. The members share only cached "
       "entry points of the platform's libraries (looked up once, then read atomically) and, on "
       "Linux, one connection to the X display, which the calls use one at a time; each call asks "
       "the system afresh. <code>GetMouse</code> makes a new <code>Point</code> for every call.",
       "Each member does its real work through the desktop of the platform it runs on (below). "
       "On Linux an X display that does not answer within about two seconds counts as no "
       "display, and is asked again only after a few seconds. "
       "In a program that runs where there may be no desktop, such as a Linux server, test the "
       "answers (<code>GetMouse</code> is Nil there) or keep the calls inside "
       "<code>#If TargetDesktop</code>; code that relies on platform specifics (the Windows "
       "button state, the Mac's fixed distances) belongs inside <code>#If TargetWindows</code>, "
       "<code>#If TargetMacOS</code> or <code>#If TargetLinux</code>. Pointer units differ: on "
       "Windows pixels of the virtual screen, on Linux (X11) pixels of the root window, on macOS "
       "points. Xojo's own <code>System.MouseX</code>, <code>System.MouseY</code> and window "
       "bounds are in points, so on a scaled display (say 200 %) the Windows and Linux values "
       "here are the scale factor times Xojo's (divide by the window's "
       "<code>ScaleFactor</code>), while on macOS they are the same units.",
       {{"System.MouseX, System.MouseY", "os/system.html",
         "Read the pointer's global position in Xojo itself; use <code>SetMouse</code> to move "
         "the pointer, and <code>GetMouse</code> for the position relative to a window's content "
         "area."},
        {"System.MouseDown", "os/system.html",
         "Tells whether any button is down; use <code>LeftButtonIsDown</code>, "
         "<code>RightButtonIsDown</code> and <code>MiddleButtonIsDown</code> to tell the "
         "buttons apart."}}},
      {"VornhaldGUIDUtilities", "VHBrimtoolLinux",
       "New GUIDs as text (version 7, ordered by time; version 4, random; version 1, "
       "time-based), a GUID's 16 bytes and back, and what a GUID's text tells: its version and "
       "its time. Which version to make: <b>version 7</b> (<code>GenerateGUIDv7</code>) for "
       "database keys, since values made later sort later and keep an index compact; "
       "<b>version 4</b> (<code>GenerateGUIDv4</code>) where nothing may be inferred from the "
       "value, not even when it was made; <b>version 1</b> (<code>GenerateGUID</code>) only where "
       "older systems expect it, since it carries its time and a node identifier.",
       {"the same engine as everywhere; the clock from <code>GetSystemTimePreciseAsFileTime</code> "
        "on Windows 8 and later, else the coarser <code>GetSystemTimeAsFileTime</code>; "
        "randomness from the system's cryptographic generator (<code>BCryptGenRandom</code>).",
        "the same engine as everywhere; the clock from the system time, randomness from the "
        "kernel's generator (<code>getrandom</code>, else <code>/dev/urandom</code>).",
        "the same engine as everywhere; the clock from the system time, randomness from "
        "<code>/dev/urandom</code>."},
       "Every member may be called from any number of preemptive threads at once. The threads "
       "share one generator state behind a lock that serves them in turn, so no two calls in the "
       "process, whichever threads make them, return the same GUID, and the version-7 GUIDs of "
       "the process rise in the order the calls were made; a forked child process starts a state "
       "and random bytes of its own.",
       nullptr,
       {}},
      {"VornhaldEthernetUtilities", "VHBrimtoolLinux",
       "The hardware addresses of the machine's network interfaces.",
       {"<code>GetAdaptersAddresses</code>: one entry per IPv4 unicast address.",
        "the kernel's interface list: one entry per IPv4 address.",
        "<code>getifaddrs</code> with the link-level addresses: one entry per IPv4 address."},
       "Both members may be called from preemptive threads. They share nothing: each call reads "
       "the system's interface list afresh, so the list may change between "
       "<code>GetEthernetAddressCount</code> and <code>GetEthernetAddress</code> when an "
       "interface comes or goes.",
       nullptr,
       {{"NetworkInterface.MACAddress", "networking/networkinterface.html",
         "Xojo's own list (<code>System.NetworkInterface</code>) gives each interface's "
         "hardware address together with its IP address and mask; use these methods for the "
         "space-separated form, one entry per IPv4 address, with the loopback interface left "
         "out."}}},
      {"OSXDockTile", "VHBrimtool5",
       "The application's Dock tile: its badge text, and whether a window's own Dock tile shows "
       "the application's badge. Every member is shared; no instance is ever made. <b>macOS "
       "only</b>: registered on the other platforms so cross-platform projects compile, where it "
       "does nothing.",
       {kDockElsewhere, kDockElsewhere, nullptr},
       "On macOS every member works AppKit's Dock tiles, which only the main thread may touch: "
       "called from any other thread, a member raises <code>ThreadAccessingUIException</code>, "
       "changes nothing and gives its empty value (\"\" or False). On Windows and Linux the "
       "members do nothing and may be called from any thread. The members share only cached "
       "entry points of the host and the Dock tile itself: the last assignment wins.",
       "The members do their work on macOS only. Code that should run only there belongs inside "
       "<code>#If TargetMacOS</code>; elsewhere it compiles and the calls change nothing.",
       {{"DockItem", "deployment/dockitem.html",
         "Xojo's own Dock tile of the application (<code>App.DockItem</code>) also sets the badge "
         "text and draws in the tile; use <code>OSXDockTile</code> for a window's own tile and "
         "where the same code must compile for every target."}}},
  };
  // Returns a reference to the one list, so a call after the first costs almost nothing and the
  // caller may keep the reference or pointers to entries while the program runs. It must not be
  // used from code that runs at exit after the list has been destroyed. The const result keeps
  // callers from changing text that others read, which is also what lets several threads read it
  // without a lock. The entries come in the order written above, and the member list follows the
  // same order of owners.
  return owners;
}

// Gives one entry for each callable form, not for each name: BitSet has two, and
// ShowsWindowApplicationBadge four, for reading and assigning with either window class. The fields
// go by position: owner, declaration, a label for the form, summary, parameters, return text,
// notes, sample, platform texts, a short phrase such as "gives Nil", and a version. The label is
// nullptr where a name has a single entry, and the return text is nullptr where nothing comes
// back. An entry that needs only the version at the end must still fill the two places before it,
// as the GUID entries do with empty braces and nullptr.
const std::vector<MemberDoc> &Members() {
  // Parameters that recur.
  const ParamDoc data{"data", "the block whose bit is meant"};
  // For the three forms that take a bit number alone. In a block of 2 bytes the numbers 0 to 15
  // are inside; bit 12 lies in byte 1, and as 12 - 8 is 4 it is the bit of value &h08, which is
  // why the BitTst sample stores &h08 in byte 1 and finds the bit set. A negative number is a
  // valid argument in form but falls before the block, so on a block of known size it leads to the
  // exception told in the range note.
  const ParamDoc bit{"bit", "the bit's number, counted from the first bit of the block; a negative number lies before the block"};
  // Describes a parameter that is also called bit but counts from another place, hence a second
  // constant; putting the first one into a byte offset entry would tell the reader a wrong
  // starting point. Values of 8 and more carry over into later bytes: BitSet(2, 13) addresses 8 *
  // 2 + 13, which is 29, and that is bit 5 of byte 3, the value &h04 shown in the sample. Values
  // below zero reach back in the same way.
  const ParamDoc offsetBit{"bit", "the bit's number, counted from the first bit of byte <code>byteOffset</code>; it may be negative or 8 and more, since only <code>8 * byteOffset + bit</code> counts"};
  // Comes before offsetBit in the three entries that use it, matching the order of the arguments
  // in their samples. A negative offset is of use only together with a bit number large enough to
  // bring the sum back to 0 or more: -1 with bit 8 gives bit 0, while -1 with bit 0 gives bit -8,
  // in the byte before the block. The run methods describe their own offsets in place, since they
  // have to say which of the two blocks is meant.
  const ParamDoc byteOffset{"byteOffset", "the byte the bit numbers are counted from (0 is the first); it may be negative"};
  // Last parameter of CopyBitsTo and CompareBits, one length for both runs, so runs of different
  // lengths cannot be expressed. A value of 0 or less is not an error but has a different outcome
  // in the two: the copy leaves the destination as it was, and the comparison gives True, as two
  // empty runs do not differ. Both still raise for a Nil block. This constant and the four before
  // it have to be declared ahead of the list, whose initializer names them.
  const ParamDoc bitCount{"bitCount", "how many bits the runs hold; 0 or less for none"};
  // The entries are grouped by owner, and their first string must equal an owner's name letter for
  // letter, since nothing else links the two lists. Declarations come from the constants of vh3,
  // vhlinux and vh5, except Label's, which is written out. A nullptr among the platform texts
  // leaves that platform without a member text, as in GetEthernetAddressCount, where only Linux
  // has a limit to add. Figures in notes and samples are worked results: 500 / 16 truncates to 31,
  // a shift by -40 keeps the low five bits of 40 and so moves 8 places, and &hAB and &hAF differ
  // by &h04, which is bit 5.
  static const std::vector<MemberDoc> members = {
      // --- VornhaldBitwiseModule: words -----------------------------------------
      {"VornhaldBitwiseModule", vh3::kHiWord, nullptr,
       "Returns the upper 16 bits of <code>value</code>.",
       {{"value", "any 32-bit number"}},
       "a number from 0 to 65535",
       {"Never negative: <code>HiWord(-1)</code> is 65535 and <code>HiWord(&amp;h80000000)</code> "
        "is <code>&amp;h8000</code> (32768)."},
       "Dim high As Int32 = HiWord(&h12345678) // &h1234"},
      {"VornhaldBitwiseModule", vh3::kLoWord, nullptr,
       "Returns the lower 16 bits of <code>value</code>.",
       {{"value", "any 32-bit number"}},
       "a number from 0 to 65535",
       {"Never negative: <code>LoWord(-1)</code> is 65535."},
       "Dim low As Int32 = LoWord(&h12345678) // &h5678"},
      {"VornhaldBitwiseModule", vh3::kEndian16Swap, nullptr,
       "Returns <code>value</code> with its two bytes exchanged.",
       {{"value", "any 16-bit number"}},
       "the swapped 16-bit pattern, read as an <code>Int16</code>",
       {"<code>Endian16Swap(&amp;h00FF)</code> is <code>&amp;hFF00</code>, which reads as -256."},
       "Dim swapped As Int16 = Endian16Swap(&h1234) // &h3412"},
      {"VornhaldBitwiseModule", vh3::kEndian32Swap, nullptr,
       "Returns <code>value</code> with its four bytes in reverse order.",
       {{"value", "any 32-bit number"}},
       "the reversed 32-bit pattern, read as an <code>Int32</code>",
       {"<code>Endian32Swap(1)</code> is <code>&amp;h01000000</code>."},
       "Dim swapped As Int32 = Endian32Swap(&h12345678) // &h78563412"},
      {"VornhaldBitwiseModule", vh3::kBitShift, nullptr,
       "Shifts <code>op</code> left by <code>bit</code> places when <code>bit</code> is zero or "
       "positive, and right by <code>-bit</code> places when it is negative.",
       {{"op", "the number to shift"},
        {"bit", "the distance: positive or zero shifts left, negative shifts right"}},
       "the shifted value",
       {"A right shift lets zeros in from the left; the sign is not extended: "
        "<code>BitShift(-8, -1)</code> is <code>&amp;h7FFFFFFC</code>.",
        "Only the low five bits of the distance count: a distance of 32 shifts by 0, 33 by 1 "
        "(<code>BitShift(256, -40)</code> is 1).",
        "<code>BitShift(1, 31)</code> is the most negative <code>Int32</code>."},
       "Dim flags As Int32 = BitShift(1, 4) // 16"},
      // --- VornhaldBitwiseModule: bits -------------------------------------------
      {"VornhaldBitwiseModule", vh3::kBitSet,
       "bit number form",
       "Makes bit <code>bit</code> of the block 1; the other bits of its byte keep their values.",
       {data, bit}, nullptr, {kBitNumbering, kInsideBlock},
       "Dim mb As New MemoryBlock(2)\nmb.BitSet(7) // byte 0 is now &h01\nmb.BitSet(8) // byte 1 "
       "is now &h80"},
      {"VornhaldBitwiseModule", vh3::kBitTst,
       "bit number form", "Tells whether bit <code>bit</code> of the block is 1.",
       {data, bit}, "True when the bit is 1, False when it is 0",
       {kBitNumbering, kInsideBlock},
       "Dim mb As New MemoryBlock(2)\nmb.Byte(1) = &h08\nIf mb.BitTst(12) Then System.DebugLog(\"bit 12 "
       "is set\")"},
      {"VornhaldBitwiseModule", vh3::kBitClr,
       "bit number form",
       "Makes bit <code>bit</code> of the block 0; the other bits of its byte keep their values.",
       {data, bit}, nullptr, {kBitNumbering, kInsideBlock},
       "Dim mb As New MemoryBlock(1)\nmb.Byte(0) = &hFF\nmb.BitClr(0) // byte 0 is now &h7F"},
      {"VornhaldBitwiseModule",
       vh3::kBitSetAt,
       "byte offset form", "Makes bit <code>bit</code>, counted from byte <code>byteOffset</code>, 1.",
       {data, byteOffset, offsetBit}, nullptr, {kOffsetForm, kBitNumbering, kInsideBlock},
       "Dim mb As New MemoryBlock(4)\nmb.BitSet(2, 13) // byte 3 is now &h04"},
      {"VornhaldBitwiseModule",
       vh3::kBitTstAt,
       "byte offset form",
       "Tells whether bit <code>bit</code>, counted from byte <code>byteOffset</code>, is 1.",
       {data, byteOffset, offsetBit}, "True when the bit is 1, False when it is 0",
       {kOffsetForm, "<code>mb.BitTst(1, 0)</code> answers the same as <code>mb.BitTst(8)</code>.",
        kInsideBlock},
       "Dim mb As New MemoryBlock(8)\nmb.Byte(4) = &h80\nIf mb.BitTst(4, 0) Then System.DebugLog(\"byte 4 "
       "starts with a 1\")"},
      {"VornhaldBitwiseModule",
       vh3::kBitClrAt,
       "byte offset form", "Makes bit <code>bit</code>, counted from byte <code>byteOffset</code>, 0.",
       {data, byteOffset, offsetBit}, nullptr, {kOffsetForm, kBitNumbering, kInsideBlock},
       "Dim mb As New MemoryBlock(4)\nmb.Byte(2) = &hFF\nmb.BitClr(2, 0) // byte 2 is now &h7F"},
      {"VornhaldBitwiseModule",
       vh3::kCopyBitsTo,
       nullptr,
       "Copies <code>bitCount</code> bits from the run of <code>src</code> to the run of "
       "<code>dest</code>. Only the bits of the destination run change.",
       {{"src", "the block read from"},
        {"srcByteOffset", "the byte of <code>src</code> the source run is counted from"},
        {"srcBitOffset", "the source run's first bit, counted from that byte; it may be negative or 8 and more"},
        {"dest", "the block written to; may be <code>src</code> itself"},
        {"dstByteOffset", "the byte of <code>dest</code> the destination run is counted from"},
        {"dstBitOffset", "the destination run's first bit, counted from that byte; it may be negative or 8 and more"},
        bitCount},
       nullptr,
       {kRunNotes, kBitNumbering,
        "<code>src</code> and <code>dest</code> may be the same block. Bits are copied one at a "
        "time from the first to the last, so when the destination run starts <i>g</i> bits after "
        "the source run and inside it, the destination receives the first <i>g</i> source bits "
        "repeated; when it starts before the source, it receives the source as it was.",
        "A <code>bitCount</code> of 0 or less copies nothing.",
        kRunsInside},
       "Dim src As New MemoryBlock(2)\nsrc.Byte(0) = &h5A\nsrc.Byte(1) = &hC3\nDim dest As New "
       "MemoryBlock(1)\nsrc.CopyBitsTo(0, 4, dest, 0, 0, 8) // dest.Byte(0) is now &hAC"},
      {"VornhaldBitwiseModule",
       vh3::kCompareBits,
       nullptr,
       "Compares two runs of <code>bitCount</code> bits bit for bit. Neither block is changed.",
       {{"blockA", "the block of the first run"},
        {"byteOffsetA", "the byte of <code>blockA</code> the first run is counted from"},
        {"bitOffsetA", "the first run's first bit, counted from that byte; it may be negative or 8 and more"},
        {"blockB", "the block of the second run; may be <code>blockA</code> itself"},
        {"byteOffsetB", "the byte of <code>blockB</code> the second run is counted from"},
        {"bitOffsetB", "the second run's first bit, counted from that byte; it may be negative or 8 and more"},
        bitCount},
       "True when the runs are equal, False at the first bit that differs",
       {kRunNotes, kBitNumbering,
        "A <code>bitCount</code> of 0 or less gives True when neither block is Nil.",
        kRunsInside},
       "Dim a As New MemoryBlock(1)\nDim b As New MemoryBlock(1)\na.Byte(0) = &hAB\nb.Byte(0) = "
       "&hAF\nDim same8 As Boolean = a.CompareBits(0, 0, b, 0, 0, 8) // False (bit 5 differs)\nDim "
       "same5 As Boolean = a.CompareBits(0, 0, b, 0, 0, 5) // True"},
      // --- VornhaldEvents -----------------------------------------------------------
      {"VornhaldEvents", vh3::kSetMouse, nullptr,
       "Moves the mouse pointer to the screen position (<code>x</code>, <code>y</code>).",
       {{"x", "the horizontal position, in the platform's screen units (below)"},
        {"y", "the vertical position, downward from the top"}},
       nullptr,
       {"Both coordinates are truncated toward zero: <code>SetMouse(10.9, -3.7)</code> moves the "
        "pointer to (10, -3).",
        "Whether the pointer could be moved is not reported."},
       "VornhaldEvents.SetMouse(100, 200)",
       {"user32: pixels of the virtual screen.",
        "X11, loaded at run time: pixels of the root window. Without an X display or X library "
        "(console programs, servers) it does nothing.",
        "CoreGraphics: global display coordinates in points, the origin at the top left of the "
        "main display."}},
      {"VornhaldEvents", vh3::kGetMouse, nullptr,
       "Tells where the mouse pointer is, relative to the top-left corner of a window's content "
       "area (which window depends on the platform, below).",
       {},
       "a new <code>Point</code>, or Nil where the platform has no such window",
       {"Left of the window or above it the values are negative.",
        "Each call returns a new <code>Point</code>."},
       "Dim p As Point = VornhaldEvents.GetMouse\nIf p <> Nil Then System.DebugLog(Str(p.X) + \", \" + "
       "Str(p.Y))",
       {"user32: the client coordinates of the foreground window, whichever application owns it, "
        "in pixels. In the rare moment when no window is in the foreground (the focus passing "
        "between applications) the conversion fails and the point is the screen position.",
        "X11: relative to the content area of the focused top-level window, in pixels; Nil when "
        "nothing has the focus, and without an X display or X library.",
        "AppKit: relative to the content area of the application's own key window, in points; "
        "Nil when it has none."},
       "gives Nil"},
      {"VornhaldEvents", vh3::kCursorBlink, nullptr,
       "Tells whether the text caret is steady: True when it does <b>not</b> blink (blinking "
       "switched off in the desktop's settings).",
       {}, "True for a steady caret, False for a blinking one",
       {"When the setting cannot be read, the answer is False."},
       "If VornhaldEvents.CursorBlink Then System.DebugLog(\"the caret is steady\")",
       {"user32: True when the caret blink time is infinite; every finite blink time gives False.",
        "<code>Net/CursorBlink</code> of the XSETTINGS manager when one runs, else GTK's "
        "default (the caret blinks: False); False without an X display or X library.",
        "always False: macOS exposes no such setting."}},
      {"VornhaldEvents", vh3::kDoubleClickTime, nullptr,
       "The desktop's double-click time in units of 16 milliseconds (about a sixtieth of a "
       "second), truncated.",
       {}, "the double-click time in 16 ms units",
       {"500 ms gives 31; 15 ms gives 0; 5000 ms gives 312."},
       "Dim ticks As Integer = VornhaldEvents.DoubleClickTime\nDim ms As Integer = ticks * 16",
       {"<code>GetDoubleClickTime</code> / 16.",
        "<code>Net/DoubleClickTime</code> of the XSETTINGS manager when one runs and gives "
        "a time of 0 or more, else GTK's 400 ms (25); 0 without an X display or X library.",
        "the system's double-click interval, in the same units."}},
      {"VornhaldEvents", vh3::kLeftButtonIsDown, nullptr,
       "Tells whether the left mouse button is down.", {}, "True while the button is down",
       {"Where the state comes from differs by platform (below)."},
       "If VornhaldEvents.LeftButtonIsDown Then System.DebugLog(\"the left button is down\")",
       {"<code>GetKeyState</code>: the state of the input your application's thread has taken "
        "from its message queue, not the hardware's state at the moment of the call. It answers "
        "for the main thread only: called from any other thread it gives that thread's own input "
        "state, which takes no mouse input (False while the button is held).",
        "the X pointer's button state, which the X server holds: the same answer on every "
        "thread; False without an X display or X library.",
        "<code>[NSEvent pressedMouseButtons]</code>: the system's state at the moment of the "
        "call, the same answer on every thread."}},
      {"VornhaldEvents", vh3::kRightButtonIsDown, nullptr,
       "Tells whether the right mouse button is down.", {}, "True while the button is down",
       {"Where the state comes from differs by platform (below)."},
       "If VornhaldEvents.RightButtonIsDown Then System.DebugLog(\"the right button is down\")",
       {"<code>GetKeyState</code>: the state of the input your application's thread has taken "
        "from its message queue, not the hardware's state at the moment of the call. It answers "
        "for the main thread only: called from any other thread it gives that thread's own input "
        "state, which takes no mouse input (False while the button is held).",
        "the X pointer's button state, which the X server holds: the same answer on every "
        "thread; False without an X display or X library.",
        "<code>[NSEvent pressedMouseButtons]</code>: the system's state at the moment of the "
        "call, the same answer on every thread."}},
      {"VornhaldEvents", vh3::kMiddleButtonIsDown, nullptr,
       "Tells whether the middle mouse button is down.", {}, "True while the button is down",
       {"Where the state comes from differs by platform (below)."},
       "If VornhaldEvents.MiddleButtonIsDown Then System.DebugLog(\"the middle button is down\")",
       {"<code>GetKeyState</code>: the state of the input your application's thread has taken "
        "from its message queue, not the hardware's state at the moment of the call. It answers "
        "for the main thread only: called from any other thread it gives that thread's own input "
        "state, which takes no mouse input (False while the button is held).",
        "the X pointer's button state, which the X server holds: the same answer on every "
        "thread; False without an X display or X library.",
        "<code>[NSEvent pressedMouseButtons]</code>: the system's state at the moment of the "
        "call, the same answer on every thread."}},
      {"VornhaldEvents", vh3::kDoubleClickDistance, nullptr,
       "Tells how far the pointer may move between the two clicks of a double-click.",
       {}, "the distance in pixels (points on macOS)",
       {"Compare it with the larger of the horizontal and vertical movement."},
       "Dim slack As Integer = VornhaldEvents.DoubleClickDistance",
       {"the larger side of the double-click rectangle (when width and height are equal, the "
        "height).",
        "<code>Net/DoubleClickDistance</code> of the XSETTINGS manager when one runs, else "
        "GTK's 5; 0 without an X display or X library.",
        "always 4, a fixed value: macOS exposes no such setting."}},
      {"VornhaldEvents", vh3::kDragThreshold, nullptr,
       "Tells how far the pointer must move with a button down before a drag starts.",
       {}, "the distance in pixels (points on macOS)",
       {"Compare it with the larger of the horizontal and vertical movement."},
       "Dim downX As Integer = 100 // where the button went down (MouseDown's X and Y)\n"
       "Dim downY As Integer = 40\n"
       "Dim x As Integer = 107 // where the pointer is now (MouseDrag's X and Y)\n"
       "Dim y As Integer = 42\n"
       "If Max(Abs(x - downX), Abs(y - downY)) > VornhaldEvents.DragThreshold Then\n"
       "  System.DebugLog(\"the drag starts\")\n"
       "End If",
       {"the larger side of the drag rectangle (when width and height are equal, the height).",
        "<code>Net/DndDragThreshold</code> of the XSETTINGS manager when one runs, else GTK's 8; "
        "0 without an X display or X library.",
        "always 4, a fixed value: macOS exposes no such setting."}},
      // --- VornhaldGUIDUtilities --------------------------------------------------------
      {"VornhaldGUIDUtilities", vhlinux::kGenerateGUID, nullptr,
       "Makes a new time-based GUID (RFC 4122 version 1).",
       {{"formated", "True for the 36-character form with dashes, False for the 32 digits alone. The "
                     "parameter's registered name is spelled <code>formated</code>, with one "
                     "<i>t</i>; calls pass it by position, so the spelling shows only on this "
                     "page"}},
       kGUIDText,
       {"The string comes back with no text encoding (its bytes are ASCII). Where that matters "
        "(comparing it with or joining it to text in another encoding, writing it to a file or a "
        "database) give it one: <code>id = id.DefineEncoding(Encodings.ASCII)</code>.",
        "The version digit <code>1</code> stands at position 14 of the formatted text (12 without "
        "dashes), counting from 0; the digit at position 19 (16) is 8 or 9.",
        "The last 12 digits are a random node identifier with the multicast bit set, drawn at "
        "the first call of a run of the application: never a network card's address, and the "
        "same in every GUID of one run until the clock sequence (see below) has moved on 8192 "
        "times in that run; then a new one is drawn.",
        "Two calls never return the same GUID, whatever the system clock does: calls within one "
        "microsecond are told apart by counting on in steps of 100 ns, and a clock that is set "
        "back, or stands still for more than ten calls, moves the clock sequence (the fourth "
        "group of digits) on by one."},
       "Dim id As String = GenerateGUID(True).DefineEncoding(Encodings.ASCII)\n// like "
       "5C3B1A2E-4D6F-11EF-8A3B-F1E2D3C4B5A6"},
      {"VornhaldGUIDUtilities", vhlinux::kGenerateGUIDv7, nullptr,
       "Makes a new GUID of version 7 (RFC 9562): the time in Unix milliseconds first, so that "
       "GUIDs made later sort after those made earlier, as text and as bytes.",
       {{"formated", kFormated}},
       kGUIDText,
       {"The first 12 digits are the milliseconds since 1970-01-01 UTC; the next four are the "
        "version digit <code>7</code> and three digits of the millisecond's fraction; the rest "
        "are 62 random bits from the system's cryptographic generator (the digit at position 19 "
        "of the formatted text, 16 without dashes, is 8, 9, A or B).",
        "Each GUID of a run of the application is greater than the one made before it, by any "
        "thread: two calls within the same fraction of a millisecond, or a system clock set "
        "back, give the last GUID's time moved on by 1/4096 ms, so the order holds whatever the "
        "clock does.",
        kNoEncoding,
        "<code>GUIDSecondsFrom1970</code> reads the time back."},
       "Dim key As String = GenerateGUIDv7(True).DefineEncoding(Encodings.ASCII)\n"
       "System.DebugLog(key) // like 01941F29-7C3A-7B2E-9F1D-3A5C7E9B1D2F",
       {}, nullptr, kGUIDMembersSince},
      {"VornhaldGUIDUtilities", vhlinux::kGenerateGUIDv4, nullptr,
       "Makes a new random GUID (version 4): 122 random bits from the system's cryptographic "
       "generator.",
       {{"formated", kFormated}},
       kGUIDText,
       {"The version digit <code>4</code> stands at position 14 of the formatted text (12 "
        "without dashes); the digit at position 19 (16) is 8, 9, A or B. Nothing else in the "
        "value is fixed: it tells neither when nor where it was made.",
        kNoEncoding},
       "Dim token As String = GenerateGUIDv4(False)\n"
       "System.DebugLog(token) // like 3F2B8C1D9A7E4F60B1C2D3E4F5A6B7C8",
       {}, nullptr, kGUIDMembersSince},
      {"VornhaldGUIDUtilities", vhlinux::kGUIDToBytes, nullptr,
       "Gives the 16 bytes of a GUID's text, in the order RFC 9562 writes them (the order the "
       "text's digits have).",
       {{"guid", "a GUID's text: 36 characters with dashes at positions 8, 13, 18 and 23, or 32 "
                 "hexadecimal digits; either case; optionally inside one pair of braces, as in "
                 "<code>{…}</code>"}},
       "16 bytes as a String with <b>no text encoding</b>; it converts to a MemoryBlock, or "
       "goes into a database BLOB, as it is",
       {"Raises <code>UnsupportedFormatException</code> for text that is not a GUID, the empty "
        "string included.",
        "Any version and variant are read: only the form of the text is checked."},
       "Dim mb As MemoryBlock = GUIDToBytes(GenerateGUIDv7(True))\n"
       "System.DebugLog(Str(mb.Size)) // 16",
       {}, nullptr, kGUIDMembersSince},
      {"VornhaldGUIDUtilities", vhlinux::kGUIDFromBytes, nullptr,
       "Gives the text of a GUID's 16 bytes, as <code>GenerateGUID</code> writes it.",
       {{"bytes", "the 16 bytes, in the order RFC 9562 writes them; a String of 16 bytes (such "
                  "as <code>GUIDToBytes</code> gives, or a BLOB read from a database) converts "
                  "to a MemoryBlock"},
        {"formated", kFormated}},
       "upper-case hexadecimal text; <b>no text encoding</b>",
       {"Raises <code>NilObjectException</code> when <code>bytes</code> is Nil, and "
        "<code>OutOfBoundsException</code> when the block's size is known and is not 16; "
        "nothing is read then.",
        "A block of unknown size (one made from a <code>Ptr</code>) is read as 16 bytes: "
        "keeping them inside the memory it points to is the caller's part."},
       "Dim mb As New MemoryBlock(16)\nDim id As String = GUIDFromBytes(mb, True)\n"
       "System.DebugLog(id) // 00000000-0000-0000-0000-000000000000",
       {}, nullptr, kGUIDMembersSince},
      {"VornhaldGUIDUtilities", vhlinux::kGUIDVersion, nullptr,
       "Tells a GUID's version, and whether text is a GUID at all.",
       {{"guid", "text to look at, in any of the forms <code>GUIDToBytes</code> reads"}},
       "the version digit (1 to 8 for the versions RFC 9562 defines: 1, 6 and 7 carry a time, "
       "4 is random), 0 for the nil GUID, or -1 when the text is not a GUID",
       {"It never raises an exception, so <code>GUIDVersion(text) &gt;= 0</code> tests whether "
        "text is a GUID.",
        "The digit is read as it stands (at position 14 of the formatted text), whatever the "
        "variant: GUIDs of other schemes give their own digit."},
       "Dim id As String = \"{0190A3C2-55E1-7D3B-8A4C-1F2E3D4C5B6A}\"\n"
       "If GUIDVersion(id) >= 0 Then System.DebugLog(\"a GUID of version \" + Str(GUIDVersion(id))) // 7",
       {}, nullptr, kGUIDMembersSince},
      {"VornhaldGUIDUtilities", vhlinux::kGUIDSecondsFrom1970, nullptr,
       "Gives the time a version-1, -6 or -7 GUID carries.",
       {{"guid", "a GUID's text, in any of the forms <code>GUIDToBytes</code> reads"}},
       "seconds since 1970-01-01 00:00:00 UTC, so that <code>New DateTime(seconds)</code> gives "
       "the time; to the millisecond for version 7, to 100 ns (as far as a Double holds it) for "
       "versions 1 and 6",
       {"Raises <code>UnsupportedFormatException</code> for text that is not a GUID, and for a "
        "GUID of a version without a time (such as 4)."},
       "Dim seconds As Double = GUIDSecondsFrom1970(GenerateGUIDv7(True))\n"
       "System.DebugLog(Str(seconds)) // seconds since 1970, like 1798942474.022",
       {}, nullptr, kGUIDMembersSince},
      // --- VornhaldEthernetUtilities ----------------------------------------------------
      {"VornhaldEthernetUtilities", vhlinux::kGetCount, nullptr,
       "Counts the network interface entries: one entry per IPv4 address of an interface, the "
       "loopback interface left out, whether or not the interface has a hardware address.",
       {}, "the number of entries, or -1 when the interface list cannot be read",
       {"An interface with two IPv4 addresses counts twice; one without an IPv4 address is not "
        "counted; one that is down but still listed is counted.",
        "An interface without a hardware address, such as a VPN's tunnel interface, is counted "
        "like any other; <code>GetEthernetAddress</code> gives it "
        "<code>00 00 00 00 00 00</code>."},
       "For i As Integer = 1 To GetEthernetAddressCount\n  System.DebugLog(GetEthernetAddress(i))\nNext",
       {nullptr,
        "the kernel's interface list: one entry per IPv4 address; at most 32 entries are "
        "examined.",
        nullptr}},
      {"VornhaldEthernetUtilities", vhlinux::kGetAddress, nullptr,
       "Gives the hardware address of one of the entries <code>GetEthernetAddressCount</code> "
       "counts.",
       {{"iID", "the entry's number, from 1 to <code>GetEthernetAddressCount</code>"}},
       "17 characters, six bytes in upper-case hexadecimal separated by spaces, like "
       "<code>00 1A 2B 3C 4D 5E</code>; <b>no text encoding</b>; the empty string when there is "
       "no such entry",
       {"Gives the empty string for 0, a negative number, a number past the count, or when the "
        "interface list cannot be read.",
        "An interface without a hardware address (a VPN's tunnel interface) gives "
        "<code>00 00 00 00 00 00</code>; a hardware address shorter than six bytes is filled up "
        "with zero bytes, a longer one gives its first six.",
        "The string comes back with no text encoding (its bytes are ASCII). Give it one before "
        "comparing it with text from elsewhere: <code>mac = mac.DefineEncoding(Encodings.ASCII)</code>."},
       "Dim mac As String = GetEthernetAddress(1).DefineEncoding(Encodings.ASCII)\nIf mac = \"\" "
       "Then System.DebugLog(\"no network interface\")"},
      // --- OSXDockTile ----------------------------------------------------------------------
      {"OSXDockTile", "Label as String", nullptr,
       "The badge text of the application's Dock tile. Reading it gives the current text; "
       "assigning it sets the text and redraws the tile.",
       {}, "the badge text",
       {"Reads as the empty string when the tile has no badge.",
        "Assigning the empty string removes the badge."},
       "Dim unread As Integer = 3 // the messages not read yet\n#If TargetMacOS\n  OSXDockTile.Label = "
       "Str(unread)\n#EndIf",
       {nullptr, nullptr, "the application's tile in the Dock (<code>NSDockTile</code>)."},
       "reads \"\" or, assigned, changes nothing"},
      {"OSXDockTile", vh5::kDesktopShowsGet,
       "DesktopWindow read form",
       "Tells whether the Dock tile of <code>owner</code> (shown while the window is minimized) "
       "carries the application's badge.",
       {{"owner", "the window whose tile is meant"}},
       "True when the window's tile shows the badge",
       {kDesktopForm, "Gives False for a Nil window or one whose native window cannot be reached."},
       "// In a DesktopWindow's event\nDim shows As Boolean = OSXDockTile.ShowsWindowApplicationBadge(Self)",
       {nullptr, nullptr, "the window's own tile in the Dock."},
       "gives False", "1.1.0"},
      {"OSXDockTile", vh5::kDesktopShowsSet,
       "DesktopWindow assigning form",
       "Sets whether the Dock tile of <code>owner</code> carries the application's badge, and "
       "redraws it.",
       {{"owner", "the window whose tile is meant"},
        {"value", "True to show the application's badge on it, False to hide it (the value "
                  "assigned)"}},
       nullptr,
       {kDesktopForm, "Does nothing for a Nil window or one whose native window cannot be reached."},
       "// In a DesktopWindow's event\nOSXDockTile.ShowsWindowApplicationBadge(Self) = False",
       {nullptr, nullptr, "the window's own tile in the Dock."},
       "changes nothing", "1.1.0"},
      {"OSXDockTile", vh5::kShowsGet, "Window read form",
       "Tells whether the Dock tile of <code>owner</code> (shown while the window is minimized) "
       "carries the application's badge.",
       {{"owner", "the window whose tile is meant"}},
       "True when the window's tile shows the badge",
       {kWindowForm, "Gives False for a Nil window or one whose native window cannot be reached."},
       "// In a Window's event (projects before Xojo 2021r3)\nDim shows As Boolean = "
       "OSXDockTile.ShowsWindowApplicationBadge(Self)",
       {nullptr, nullptr, "the window's own tile in the Dock."},
       "gives False"},
      {"OSXDockTile", vh5::kShowsSet,
       "Window assigning form",
       "Sets whether the Dock tile of <code>owner</code> carries the application's badge, and "
       "redraws it.",
       {{"owner", "the window whose tile is meant"},
        {"value", "True to show the application's badge on it, False to hide it (the value "
                  "assigned)"}},
       nullptr,
       {kWindowForm, "Does nothing for a Nil window or one whose native window cannot be reached."},
       "// In a Window's event (projects before Xojo 2021r3)\nOSXDockTile.ShowsWindowApplicationBadge(Self) = False",
       {nullptr, nullptr, "the window's own tile in the Dock."},
       "changes nothing"},
  };
  // The same list is handed out on each call, by reference and read-only, and it lives until the
  // program's statics are destroyed. A caller that looks for a member by name has to expect
  // several hits, because the forms of an overloaded name are entries of their own, set apart by
  // declaration and label. When an entry is added or renamed above, the owner's description, which
  // often names members in its prose, and the related rows below need a look too, since the
  // compiler compares none of these strings.
  return members;
}

// Gives, for an owner and a bare member name, the members of the same owner worth reading next.
// Rows go by name and not by declaration, so one row serves every form: the BitSet row stands for
// both of its entries, and the ShowsWindowApplicationBadge row for all four. The links have a
// direction and are not mirrored by code: GenerateGUID points to the version 7 and version 4
// generators, yet neither points back. A link wanted both ways needs an edit in two rows.
const std::vector<Related> &RelatedMembers() {
  // The names are typed out here and not taken from the declaration constants, so a member renamed
  // there keeps its old name in these rows until they are changed by hand, both where it opens a
  // row and where it is a target. A target carries no owner of its own; it is to be read as
  // belonging to the owner that opens the row, so a link to a member of another owner cannot be
  // written in this form.
  static const std::vector<Related> related = {
      {"VornhaldBitwiseModule", "HiWord", {"LoWord"}},
      {"VornhaldBitwiseModule", "LoWord", {"HiWord"}},
      {"VornhaldBitwiseModule", "Endian16Swap", {"Endian32Swap"}},
      {"VornhaldBitwiseModule", "Endian32Swap", {"Endian16Swap"}},
      {"VornhaldBitwiseModule", "BitSet", {"BitClr", "BitTst", "CopyBitsTo"}},
      {"VornhaldBitwiseModule", "BitClr", {"BitSet", "BitTst"}},
      {"VornhaldBitwiseModule", "BitTst", {"BitSet", "BitClr", "CompareBits"}},
      {"VornhaldBitwiseModule", "CopyBitsTo", {"CompareBits", "BitSet"}},
      {"VornhaldBitwiseModule", "CompareBits", {"CopyBitsTo", "BitTst"}},
      {"VornhaldEvents", "SetMouse", {"GetMouse"}},
      {"VornhaldEvents", "GetMouse", {"SetMouse"}},
      {"VornhaldEvents", "LeftButtonIsDown", {"RightButtonIsDown", "MiddleButtonIsDown"}},
      {"VornhaldEvents", "RightButtonIsDown", {"LeftButtonIsDown", "MiddleButtonIsDown"}},
      {"VornhaldEvents", "MiddleButtonIsDown", {"LeftButtonIsDown", "RightButtonIsDown"}},
      {"VornhaldEvents", "DoubleClickTime", {"DoubleClickDistance"}},
      {"VornhaldEvents", "DoubleClickDistance", {"DoubleClickTime", "DragThreshold"}},
      {"VornhaldEvents", "DragThreshold", {"DoubleClickDistance"}},
      {"VornhaldGUIDUtilities", "GenerateGUID", {"GenerateGUIDv7", "GenerateGUIDv4"}},
      {"VornhaldGUIDUtilities", "GenerateGUIDv7", {"GenerateGUIDv4", "GUIDSecondsFrom1970", "GUIDToBytes"}},
      {"VornhaldGUIDUtilities", "GenerateGUIDv4", {"GenerateGUIDv7", "GUIDToBytes"}},
      {"VornhaldGUIDUtilities", "GUIDToBytes", {"GUIDFromBytes", "GUIDVersion"}},
      {"VornhaldGUIDUtilities", "GUIDFromBytes", {"GUIDToBytes", "GUIDVersion"}},
      {"VornhaldGUIDUtilities", "GUIDVersion", {"GUIDSecondsFrom1970", "GUIDToBytes"}},
      {"VornhaldGUIDUtilities", "GUIDSecondsFrom1970", {"GUIDVersion", "GenerateGUIDv7"}},
      {"VornhaldEthernetUtilities", "GetEthernetAddressCount", {"GetEthernetAddress"}},
      {"VornhaldEthernetUtilities", "GetEthernetAddress", {"GetEthernetAddressCount"}},
      {"OSXDockTile", "Label", {"ShowsWindowApplicationBadge"}},
      {"OSXDockTile", "ShowsWindowApplicationBadge", {"Label"}},
  };
  // Not every member has a row: BitShift and CursorBlink are described above but do not occur
  // here, so a caller must take a name that is not found to mean no related members and not an
  // error. As with the other two lists, the reference stays good while the program runs, and
  // reading from several threads needs no lock because nothing changes the list once it is built.
  return related;
}

}  // namespace helpdocs
