// VHBrimtool3: the records of VornhaldBitwiseModule and VornhaldEvents, and
// PluginEntry, which registers them.
#include "bitwise_module.h"
#include "desktop_input.h"
#include "host.h"
#include "memory_block.h"
#include "records.h"

namespace {

using host::Method;

REALmethodDefinition gBitwiseMethods[] = {
    Method(&HiWord, "HiWord(value as Int32) as Int32", kModuleMethodFlags),
    Method(&LoWord, "LoWord(value as Int32) as Int32", kModuleMethodFlags),
    Method(&Endian16Swap, "Endian16Swap(value as Int16) as Int16", kModuleMethodFlags),
    Method(&Endian32Swap, "Endian32Swap(value as Int32) as Int32", kModuleMethodFlags),
    Method(&BitShift, "BitShift(op as Int32,bit as Int32) as Int32", kModuleMethodFlags),
    Method(&BitSet, "BitSet(extends data as MemoryBlock,bit as Integer)", kModuleMethodFlags),
    Method(&BitTst, "BitTst(extends data as MemoryBlock,bit as Integer) as Boolean",
           kModuleMethodFlags),
    Method(&BitClr, "BitClr(extends data as MemoryBlock,bit as Integer)", kModuleMethodFlags),
    Method(&BitSetWithOffset,
           "BitSet(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
           kModuleMethodFlags),
    Method(&BitTstWithOffset,
           "BitTst(extends data as MemoryBlock,byteOffset as Integer, bit as Integer) as Boolean",
           kModuleMethodFlags),
    Method(&BitClrWithOffset,
           "BitClr(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
           kModuleMethodFlags),
    Method(&CopyBitsTo,
           "CopyBitsTo(extends src as MemoryBlock,srcByteOffset as Integer, srcBitOffset as "
           "Integer, dest as MemoryBlock,dstByteOffset as Integer, dstBitOffset as "
           "Integer,bitCount as Integer)",
           kModuleMethodFlags),
    Method(&CompareBits,
           "CompareBits(extends blockA as MemoryBlock,byteOffsetA as Integer, bitOffsetA as "
           "Integer, blockB as MemoryBlock,byteOffsetB as Integer, bitOffsetB as "
           "Integer,bitCount as Integer) as Boolean",
           kModuleMethodFlags),
};

REALmoduleDefinition gBitwiseModule = host::ModuleRecord("VornhaldBitwiseModule", gBitwiseMethods);

REALmethodDefinition gEventsSharedMethods[] = {
    Method(&VornhaldEvents_SetMouse, "SetMouse(x as Double,y as Double)"),
    Method(&VornhaldEvents_GetMouse, "GetMouse() as REALbasic.Point"),
    Method(&VornhaldEvents_CursorBlink, "CursorBlink as Boolean"),
    Method(&VornhaldEvents_DoubleClickTime, "DoubleClickTime as Integer"),
    Method(&VornhaldEvents_LeftButtonIsDown, "LeftButtonIsDown as Boolean"),
    Method(&VornhaldEvents_RightButtonIsDown, "RightButtonIsDown as Boolean"),
    Method(&VornhaldEvents_MiddleButtonIsDown, "MiddleButtonIsDown as Boolean"),
    Method(&VornhaldEvents_DoubleClickDistance, "DoubleClickDistance() as Integer"),
    Method(&VornhaldEvents_DragThreshold, "DragThreshold() as Integer"),
};

// No shared properties; the interface list is the empty text.
REALclassDefinition gEventsClass =
    host::SharedClassRecord("VornhaldEvents", "", gEventsSharedMethods);

}  // namespace

void PluginEntry() {
  host::RegisterModule(&gBitwiseModule);
  host::RegisterClass(&gEventsClass);
}
