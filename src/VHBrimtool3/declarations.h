// VHBrimtool3's declaration lines, exactly as the host receives them. The
// records (plugin_entry.cpp), the Help, the tests and the benchmarks all
// take them from here.
#pragma once

namespace vh3 {

// VornhaldBitwiseModule, in the order of its record.
constexpr const char kHiWord[] = "HiWord(value as Int32) as Int32";
constexpr const char kLoWord[] = "LoWord(value as Int32) as Int32";
constexpr const char kEndian16Swap[] = "Endian16Swap(value as Int16) as Int16";
constexpr const char kEndian32Swap[] = "Endian32Swap(value as Int32) as Int32";
constexpr const char kBitShift[] = "BitShift(op as Int32,bit as Int32) as Int32";
constexpr const char kBitSet[] = "BitSet(extends data as MemoryBlock,bit as Integer)";
constexpr const char kBitTst[] = "BitTst(extends data as MemoryBlock,bit as Integer) as Boolean";
constexpr const char kBitClr[] = "BitClr(extends data as MemoryBlock,bit as Integer)";
// Shares the name BitSet with kBitSet; the host tells the two apart by the extra byteOffset
// parameter, so only the C++ constants need different names.
constexpr const char kBitSetAt[] =
    "BitSet(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)";
constexpr const char kBitTstAt[] =
    "BitTst(extends data as MemoryBlock,byteOffset as Integer, bit as Integer) as Boolean";
constexpr const char kBitClrAt[] =
    "BitClr(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)";
constexpr const char kCopyBitsTo[] =
    "CopyBitsTo(extends src as MemoryBlock,srcByteOffset as Integer, srcBitOffset as Integer, "
    "dest as MemoryBlock,dstByteOffset as Integer, dstBitOffset as Integer,bitCount as Integer)";
// The compiler joins these literals with nothing between them, so the space after the last "as"
// must stay inside its quotes, or the line would end in "asBoolean".
constexpr const char kCompareBits[] =
    "CompareBits(extends blockA as MemoryBlock,byteOffsetA as Integer, bitOffsetA as Integer, "
    "blockB as MemoryBlock,byteOffsetB as Integer, bitOffsetB as Integer,bitCount as Integer) as "
    "Boolean";

// VornhaldEvents' shared methods, in the order of its record.
constexpr const char kSetMouse[] = "SetMouse(x as Double,y as Double)";
// The class named here is the one NewPoint asks the host for. The result can be nil, so callers
// must check it.
constexpr const char kGetMouse[] = "GetMouse() as REALbasic.Point";
// True means the caret does not blink, the reverse of what the name suggests.
constexpr const char kCursorBlink[] = "CursorBlink as Boolean";
// The unit is milliseconds / 16, truncated: 400 ms is reported as 25.
constexpr const char kDoubleClickTime[] = "DoubleClickTime as Integer";
constexpr const char kLeftButtonIsDown[] = "LeftButtonIsDown as Boolean";
constexpr const char kRightButtonIsDown[] = "RightButtonIsDown as Boolean";
constexpr const char kMiddleButtonIsDown[] = "MiddleButtonIsDown as Boolean";
// On Windows this is the larger side of the double-click rectangle: 4 wide by 6 high gives 6.
constexpr const char kDoubleClickDistance[] = "DoubleClickDistance() as Integer";
// On Linux this is 8 when the desktop sets no value, and 0 without a display.
constexpr const char kDragThreshold[] = "DragThreshold() as Integer";

}  // namespace vh3
