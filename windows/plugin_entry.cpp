// VHBrimtool3: the records of VornhaldBitwiseModule and VornhaldEvents, and
// PluginEntry, which registers them.
#include "bitwise_module.h"
#include "desktop_input.h"
#include "host.h"
#include "memory_block.h"
#include "records.h"

namespace {

using host::Proc;

// Each row ties a function's address to the declaration text the host is given. Proc puts
// functions of differing signatures into the same field, so the compiler cannot check a row
// against its text: parameter order and widths must be kept in step by hand. BitSet, BitTst and
// BitClr each have two rows, overloads told apart by byteOffset, whose C++ functions end in
// WithOffset. "extends" makes the first parameter the receiver, so data.BitSet(5) arrives as
// BitSet(data, 5).
REALmethodDefinition gBitwiseMethods[] = {
    {Proc(&HiWord), nullptr, "HiWord(value as Int32) as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&LoWord), nullptr, "LoWord(value as Int32) as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&Endian16Swap), nullptr, "Endian16Swap(value as Int16) as Int16", kModuleMethodFlags, 0,
     nullptr},
    {Proc(&Endian32Swap), nullptr, "Endian32Swap(value as Int32) as Int32", kModuleMethodFlags, 0,
     nullptr},
    {Proc(&BitShift), nullptr, "BitShift(op as Int32,bit as Int32) as Int32", kModuleMethodFlags,
     0, nullptr},
    {Proc(&BitSet), nullptr, "BitSet(extends data as MemoryBlock,bit as Integer)",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&BitTst), nullptr, "BitTst(extends data as MemoryBlock,bit as Integer) as Boolean",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&BitClr), nullptr, "BitClr(extends data as MemoryBlock,bit as Integer)",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&BitSetWithOffset), nullptr,
     "BitSet(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&BitTstWithOffset), nullptr,
     "BitTst(extends data as MemoryBlock,byteOffset as Integer, bit as Integer) as Boolean",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&BitClrWithOffset), nullptr,
     "BitClr(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&CopyBitsTo), nullptr,
     "CopyBitsTo(extends src as MemoryBlock,srcByteOffset as Integer, srcBitOffset as Integer, "
     "dest as MemoryBlock,dstByteOffset as Integer, dstBitOffset as Integer,bitCount as Integer)",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&CompareBits), nullptr,
     "CompareBits(extends blockA as MemoryBlock,byteOffsetA as Integer, bitOffsetA as Integer, "
     "blockB as MemoryBlock,byteOffsetB as Integer, bitOffsetB as Integer,bitCount as Integer) "
     "as Boolean",
     kModuleMethodFlags, 0, nullptr},
};

// Static storage keeps this record and its table in place after PluginEntry, which passes only the
// record's address, has returned.
REALmoduleDefinition gBitwiseModule = host::ModuleRecord("VornhaldBitwiseModule", gBitwiseMethods);

// Shared methods have no instance, so a function gets just the declared arguments: SetMouse
// receives x and y and no object. The flags are 0 here, not kModuleMethodFlags. The class record
// takes its count from sizeof, so a new row needs no other change here.
REALmethodDefinition gEventsSharedMethods[] = {
    {Proc(&VornhaldEvents_SetMouse), nullptr, "SetMouse(x as Double,y as Double)", 0, 0, nullptr},
    {Proc(&VornhaldEvents_GetMouse), nullptr, "GetMouse() as REALbasic.Point", 0, 0, nullptr},
    {Proc(&VornhaldEvents_CursorBlink), nullptr, "CursorBlink as Boolean", 0, 0, nullptr},
    {Proc(&VornhaldEvents_DoubleClickTime), nullptr, "DoubleClickTime as Integer", 0, 0, nullptr},
    {Proc(&VornhaldEvents_LeftButtonIsDown), nullptr, "LeftButtonIsDown as Boolean", 0, 0,
     nullptr},
    {Proc(&VornhaldEvents_RightButtonIsDown), nullptr, "RightButtonIsDown as Boolean", 0, 0,
     nullptr},
    {Proc(&VornhaldEvents_MiddleButtonIsDown), nullptr, "MiddleButtonIsDown as Boolean", 0, 0,
     nullptr},
    {Proc(&VornhaldEvents_DoubleClickDistance), nullptr, "DoubleClickDistance() as Integer", 0, 0,
     nullptr},
    {Proc(&VornhaldEvents_DragThreshold), nullptr, "DragThreshold() as Integer", 0, 0, nullptr},
};

// No shared properties; the interface list is the empty text.
REALclassDefinition gEventsClass = host::SharedClassRecord(
    "VornhaldEvents", "", nullptr, 0, gEventsSharedMethods,
    sizeof(gEventsSharedMethods) / sizeof(gEventsSharedMethods[0]));

}  // namespace

// Both caches are emptied before anything is registered, so no method registered here can start
// out with a host address kept from an earlier plugin start.
void PluginEntry() {
  // The next GetMouse finds both entries null and asks the host again for the class and its
  // constructor.
  ClearPointCache();
  // After this, the first MemoryBlockPtr call with a non-nil block reloads the conversion method
  // from that block.
  ClearOperatorConvert();
  host::RegisterModule(&gBitwiseModule);
  host::RegisterClass(&gEventsClass);
}
