#include "member_docs.h"

namespace helpdocs {

namespace {

constexpr const char *kBitNumbering =
    "Bits are numbered from the most significant bit: bit 0 is the bit of value "
    "<code>&amp;h80</code> in byte 0, bit 7 the bit of value <code>&amp;h01</code>, bit 8 the "
    "bit of value <code>&amp;h80</code> in byte 1. Bit <i>n</i> lies in byte "
    "<code><i>n</i> \\ 8</code>.";
constexpr const char *kInsideBlock =
    "When the byte addressed lies outside the block, the call raises an "
    "<code>OutOfBoundsException</code> and reads and writes nothing, as the block's own methods "
    "do; <code>BitTst</code> then returns False. A block made from a <code>Ptr</code> has no "
    "known size: on it the byte is not checked and must lie inside the memory.";
constexpr const char *kOffsetForm =
    "The bit is counted from byte <code>byteOffset</code> of the block, so for non-negative "
    "arguments this form addresses bit <code>8 * byteOffset + bit</code>; with "
    "<code>byteOffset</code> 0 it is the same as the form without it.";
constexpr const char *kRunNotes =
    "A run is given by a block, a byte offset and a bit offset; bit <i>k</i> of the run is bit "
    "<code>bitOffset + k</code> counted from byte <code>byteOffset</code>. Runs may start at any "
    "bit.";
constexpr const char *kRunsInside =
    "When a byte that either run covers lies outside its block, the call raises an "
    "<code>OutOfBoundsException</code> and reads and writes nothing (<code>CompareBits</code> "
    "then returns False). A block made from a <code>Ptr</code> has no known size: runs in it are "
    "not checked and must lie inside the memory.";

}  // namespace

const std::vector<OwnerDoc> &Owners() {
  static const std::vector<OwnerDoc> owners = {
      {"VornhaldBitwiseModule", "VHBrimtool3", "Windows (x86 and x86-64)",
       "Whole-number helpers (the high and low word, byte-order swaps, shifts without sign "
       "extension) and bit access inside <code>MemoryBlock</code>s: test, set and clear one bit, "
       "copy and compare runs of bits at any alignment. The bit methods extend "
       "<code>MemoryBlock</code>, so they are called on a block: <code>mb.BitSet(3)</code>."},
      {"VornhaldEvents", "VHBrimtool3", "Windows (x86 and x86-64)",
       "The mouse pointer and the desktop's input settings: move and read the pointer, the mouse "
       "buttons, caret blinking, the double-click time and the double-click and drag distances. "
       "Every member is shared; no instance is ever made."},
      {"VornhaldGUIDUtilities", "VHBrimtoolLinux", "Linux (ARM, arm64 and x86-64)",
       "New time-based GUIDs as text."},
      {"VornhaldEthernetUtilities", "VHBrimtoolLinux", "Linux (ARM, arm64 and x86-64)",
       "The hardware addresses of the machine's network interfaces."},
      {"OSXDockTile", "VHBrimtool5", "macOS",
       "The application's Dock tile: its badge text, and whether a window's own Dock tile shows "
       "the application's badge. Every member is shared; no instance is ever made."},
  };
  return owners;
}

const std::vector<MemberDoc> &Members() {
  static const std::vector<MemberDoc> members = {
      // --- VornhaldBitwiseModule: words -----------------------------------------
      {"VornhaldBitwiseModule", "HiWord(value as Int32) as Int32",
       "Returns the upper 16 bits of <code>value</code> as a number from 0 to 65535.",
       {"Never negative: <code>HiWord(-1)</code> is 65535 and <code>HiWord(&amp;h80000000)</code> "
        "is <code>&amp;h8000</code> (32768)."},
       "Var high As Int32 = HiWord(&h12345678) // &h1234"},
      {"VornhaldBitwiseModule", "LoWord(value as Int32) as Int32",
       "Returns the lower 16 bits of <code>value</code> as a number from 0 to 65535.",
       {"Never negative: <code>LoWord(-1)</code> is 65535."},
       "Var low As Int32 = LoWord(&h12345678) // &h5678"},
      {"VornhaldBitwiseModule", "Endian16Swap(value as Int16) as Int16",
       "Returns <code>value</code> with its two bytes exchanged.",
       {"The result is the swapped 16-bit pattern read as an <code>Int16</code>: "
        "<code>Endian16Swap(&amp;h00FF)</code> is <code>&amp;hFF00</code>, which reads as -256."},
       "Var swapped As Int16 = Endian16Swap(&h1234) // &h3412"},
      {"VornhaldBitwiseModule", "Endian32Swap(value as Int32) as Int32",
       "Returns <code>value</code> with its four bytes in reverse order.",
       {"<code>Endian32Swap(1)</code> is <code>&amp;h01000000</code>."},
       "Var swapped As Int32 = Endian32Swap(&h12345678) // &h78563412"},
      {"VornhaldBitwiseModule", "BitShift(op as Int32,bit as Int32) as Int32",
       "Shifts <code>op</code> left by <code>bit</code> places when <code>bit</code> is zero or "
       "positive, and right by <code>-bit</code> places when it is negative. Returns the shifted "
       "value.",
       {"A right shift lets zeros in from the left; the sign is not extended: "
        "<code>BitShift(-8, -1)</code> is <code>&amp;h7FFFFFFC</code>.",
        "Only the low five bits of the distance count: a distance of 32 shifts by 0, 33 by 1 "
        "(<code>BitShift(256, -40)</code> is 1).",
        "<code>BitShift(1, 31)</code> is the most negative <code>Int32</code>."},
       "Var flags As Int32 = BitShift(1, 4) // 16"},
      // --- VornhaldBitwiseModule: bits -------------------------------------------
      {"VornhaldBitwiseModule", "BitSet(extends data as MemoryBlock,bit as Integer)",
       "Makes bit <code>bit</code> of the block 1; the other bits of its byte keep their values.",
       {kBitNumbering, kInsideBlock},
       "Var mb As New MemoryBlock(2)\nmb.BitSet(7) // byte 0 is now &h01\nmb.BitSet(8) // byte 1 "
       "is now &h80"},
      {"VornhaldBitwiseModule", "BitTst(extends data as MemoryBlock,bit as Integer) as Boolean",
       "Returns True when bit <code>bit</code> of the block is 1.",
       {kBitNumbering, kInsideBlock},
       "Var mb As New MemoryBlock(2)\nmb.Byte(1) = &h08\nIf mb.BitTst(12) Then MessageBox(\"bit 12 "
       "is set\")"},
      {"VornhaldBitwiseModule", "BitClr(extends data as MemoryBlock,bit as Integer)",
       "Makes bit <code>bit</code> of the block 0; the other bits of its byte keep their values.",
       {kBitNumbering, kInsideBlock},
       "Var mb As New MemoryBlock(1)\nmb.Byte(0) = &hFF\nmb.BitClr(0) // byte 0 is now &h7F"},
      {"VornhaldBitwiseModule",
       "BitSet(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
       "Makes bit <code>bit</code>, counted from byte <code>byteOffset</code>, 1.",
       {kOffsetForm, kBitNumbering, kInsideBlock},
       "Var mb As New MemoryBlock(4)\nmb.BitSet(2, 13) // byte 3 is now &h04"},
      {"VornhaldBitwiseModule",
       "BitTst(extends data as MemoryBlock,byteOffset as Integer, bit as Integer) as Boolean",
       "Returns True when bit <code>bit</code>, counted from byte <code>byteOffset</code>, is 1.",
       {kOffsetForm, "<code>mb.BitTst(1, 0)</code> answers the same as <code>mb.BitTst(8)</code>.",
        kInsideBlock},
       "If mb.BitTst(4, 0) Then MessageBox(\"byte 4 starts with a 1\")"},
      {"VornhaldBitwiseModule",
       "BitClr(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
       "Makes bit <code>bit</code>, counted from byte <code>byteOffset</code>, 0.",
       {kOffsetForm, kBitNumbering, kInsideBlock},
       "mb.BitClr(2, 0) // the top bit of byte 2"},
      {"VornhaldBitwiseModule",
       "CopyBitsTo(extends src as MemoryBlock,srcByteOffset as Integer, srcBitOffset as Integer, "
       "dest as MemoryBlock,dstByteOffset as Integer, dstBitOffset as Integer,bitCount as Integer)",
       "Copies <code>bitCount</code> bits from the run of <code>src</code> to the run of "
       "<code>dest</code>. Only the bits of the destination run change.",
       {kRunNotes, kBitNumbering,
        "<code>src</code> and <code>dest</code> may be the same block. Bits are copied one at a "
        "time from the first to the last, so when the destination run starts <i>g</i> bits after "
        "the source run and inside it, the destination receives the first <i>g</i> source bits "
        "repeated; when it starts before the source, it receives the source as it was.",
        "A <code>bitCount</code> of 0 or less copies nothing.",
        kRunsInside},
       "Var src As New MemoryBlock(2)\nsrc.Byte(0) = &h5A\nsrc.Byte(1) = &hC3\nVar dest As New "
       "MemoryBlock(1)\nsrc.CopyBitsTo(0, 4, dest, 0, 0, 8) // dest.Byte(0) is now &hAC"},
      {"VornhaldBitwiseModule",
       "CompareBits(extends blockA as MemoryBlock,byteOffsetA as Integer, bitOffsetA as Integer, "
       "blockB as MemoryBlock,byteOffsetB as Integer, bitOffsetB as Integer,bitCount as Integer) "
       "as Boolean",
       "Returns True when the two runs of <code>bitCount</code> bits are equal bit for bit. "
       "Neither block is changed.",
       {kRunNotes, kBitNumbering,
        "A <code>bitCount</code> of 0 or less gives True.",
        "The comparison stops at the first bit that differs.", kRunsInside,
        "<code>blockA</code> and <code>blockB</code> may be the same block."},
       "Var a As New MemoryBlock(1)\nVar b As New MemoryBlock(1)\na.Byte(0) = &hAB\nb.Byte(0) = "
       "&hAF\nVar same8 As Boolean = a.CompareBits(0, 0, b, 0, 0, 8) // False (bit 5 differs)\nVar "
       "same5 As Boolean = a.CompareBits(0, 0, b, 0, 0, 5) // True"},
      // --- VornhaldEvents -----------------------------------------------------------
      {"VornhaldEvents", "SetMouse(x as Double,y as Double)",
       "Moves the mouse pointer to the screen position (<code>x</code>, <code>y</code>), in "
       "pixels of the virtual screen.",
       {"Both coordinates are truncated toward zero: <code>SetMouse(10.9, -3.7)</code> moves the "
        "pointer to (10, -3).",
        "Whether the pointer could be moved is not reported."},
       "VornhaldEvents.SetMouse(100, 200)"},
      {"VornhaldEvents", "GetMouse() as REALbasic.Point",
       "Returns a new <code>Point</code> with the mouse pointer's position in the client "
       "coordinates of the foreground window, whichever application owns that window.",
       {"The top-left corner of that window's client area is (0, 0); left of it or above it the "
        "values are negative.",
        "Each call returns a new <code>Point</code>."},
       "Var p As Point = VornhaldEvents.GetMouse\nSystem.DebugLog(p.X.ToString + \", \" + "
       "p.Y.ToString)"},
      {"VornhaldEvents", "CursorBlink as Boolean",
       "Returns True when the text caret does <b>not</b> blink (blinking is switched off in the "
       "desktop's settings).",
       {"Every finite blink time, and a failure to read it, gives False."},
       "If VornhaldEvents.CursorBlink Then System.DebugLog(\"the caret is steady\")"},
      {"VornhaldEvents", "DoubleClickTime as Integer",
       "Returns the desktop's double-click time in units of 16 milliseconds (about a sixtieth "
       "of a second), truncated.",
       {"500 ms gives 31; 15 ms gives 0; 5000 ms gives 312."},
       "Var ticks As Integer = VornhaldEvents.DoubleClickTime"},
      {"VornhaldEvents", "LeftButtonIsDown as Boolean",
       "Returns True while the left mouse button is down.",
       {"The state is that of the input your application's thread has taken from its message "
        "queue, not the hardware's state at the moment of the call."},
       "If VornhaldEvents.LeftButtonIsDown Then StartDragging"},
      {"VornhaldEvents", "RightButtonIsDown as Boolean",
       "Returns True while the right mouse button is down.",
       {"The state is that of the input your application's thread has taken from its message "
        "queue, not the hardware's state at the moment of the call."},
       "If VornhaldEvents.RightButtonIsDown Then ShowMenu"},
      {"VornhaldEvents", "MiddleButtonIsDown as Boolean",
       "Returns True while the middle mouse button is down.",
       {"The state is that of the input your application's thread has taken from its message "
        "queue, not the hardware's state at the moment of the call."},
       "If VornhaldEvents.MiddleButtonIsDown Then Pan"},
      {"VornhaldEvents", "DoubleClickDistance() as Integer",
       "Returns how far, in pixels, the pointer may move between the two clicks of a "
       "double-click: the larger of the double-click rectangle's width and height.",
       {"When width and height are equal, the height is returned."},
       "Var slack As Integer = VornhaldEvents.DoubleClickDistance"},
      {"VornhaldEvents", "DragThreshold() as Integer",
       "Returns how far, in pixels, the pointer must move with a button down before a drag "
       "starts: the larger of the drag rectangle's width and height.",
       {"When width and height are equal, the height is returned."},
       "If Abs(x - downX) > VornhaldEvents.DragThreshold Then StartDragging"},
      // --- VornhaldGUIDUtilities --------------------------------------------------------
      {"VornhaldGUIDUtilities", "GenerateGUID(formated as Boolean) as String",
       "Returns a new time-based GUID (RFC 4122 version 1) as upper-case hexadecimal text: 36 "
       "characters in the groups 8-4-4-4-12 joined by dashes when <code>formated</code> is True, "
       "the same 32 digits without dashes when it is False.",
       {"The version digit <code>1</code> stands at position 14 of the formatted text (12 without "
        "dashes), counting from 0; the digit at position 19 (16) is 8 or 9.",
        "The last 12 digits are a random node identifier with the multicast bit set, drawn once "
        "per run of the application: never a network card's address, and the same in every GUID "
        "of one run.",
        "Two calls never return the same GUID; calls within one microsecond are told apart by "
        "counting on in steps of 100 ns.",
        "The parameter is spelled <code>formated</code>."},
       "Var id As String = GenerateGUID(True) // like 5C3B1A2E-4D6F-11EF-8A3B-F1E2D3C4B5A6"},
      // --- VornhaldEthernetUtilities ----------------------------------------------------
      {"VornhaldEthernetUtilities", "GetEthernetAddressCount() as Integer",
       "Returns how many network interface entries have a hardware address: every entry the "
       "kernel lists with an IPv4 address, except the loopback interface, whose hardware address "
       "can be read.",
       {"An interface with two IPv4 addresses counts twice; one without an IPv4 address is not "
        "counted; one that is down but still listed is counted.",
        "At most 32 entries are examined.",
        "Returns -1 when no network socket could be opened."},
       "For i As Integer = 1 To GetEthernetAddressCount\n  System.DebugLog(GetEthernetAddress(i))\nNext"},
      {"VornhaldEthernetUtilities", "GetEthernetAddress(iID as Integer) as String",
       "Returns the hardware address of entry <code>iID</code> of those "
       "<code>GetEthernetAddressCount</code> counts, as 17 characters: six bytes in upper-case "
       "hexadecimal separated by spaces, like <code>00 1A 2B 3C 4D 5E</code>.",
       {"Counts from 1: <code>GetEthernetAddress(1)</code> is the first entry.",
        "Gives the empty string for 0, a negative number, a number past the count, or when no "
        "network socket could be opened."},
       "Var mac As String = GetEthernetAddress(1)\nIf mac = \"\" Then MessageBox(\"no network "
       "interface\")"},
      // --- OSXDockTile ----------------------------------------------------------------------
      {"OSXDockTile", "Label as String",
       "The badge text of the application's Dock tile. Reading it gives the current text; "
       "assigning it sets the text and redraws the tile.",
       {"Reads as the empty string when the tile has no badge.",
        "Assigning the empty string removes the badge."},
       "OSXDockTile.Label = Str(unreadCount)"},
      {"OSXDockTile", "ShowsWindowApplicationBadge(owner as Window) as Boolean",
       "Returns True when the Dock tile of <code>owner</code> (shown while the window is "
       "minimized) carries the application's badge.",
       {"Gives False for a Nil window or one whose native window cannot be reached."},
       "Var shows As Boolean = OSXDockTile.ShowsWindowApplicationBadge(Self)"},
      {"OSXDockTile", "ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)",
       "Sets whether the Dock tile of <code>owner</code> carries the application's badge, and "
       "redraws it.",
       {"Does nothing for a Nil window or one whose native window cannot be reached."},
       "OSXDockTile.ShowsWindowApplicationBadge(Self) = False"},
  };
  return members;
}

}  // namespace helpdocs
