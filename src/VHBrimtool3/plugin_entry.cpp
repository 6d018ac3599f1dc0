// VHBrimtool3: the records of VornhaldBitwiseModule and VornhaldEvents, and
// PluginEntry, which registers them.
#include "bitwise_module.h"
#include "declarations.h"
#include "desktop_input.h"
#include "host.h"
#include "records.h"

namespace {

using host::Method;

REALmethodDefinition gBitwiseMethods[] = {
    Method(&HiWord, vh3::kHiWord, kModuleMethodFlags),
    Method(&LoWord, vh3::kLoWord, kModuleMethodFlags),
    Method(&Endian16Swap, vh3::kEndian16Swap, kModuleMethodFlags),
    Method(&Endian32Swap, vh3::kEndian32Swap, kModuleMethodFlags),
    Method(&BitShift, vh3::kBitShift, kModuleMethodFlags),
    Method(&BitSet, vh3::kBitSet, kModuleMethodFlags),
    Method(&BitTst, vh3::kBitTst, kModuleMethodFlags),
    Method(&BitClr, vh3::kBitClr, kModuleMethodFlags),
    Method(&BitSetWithOffset, vh3::kBitSetAt, kModuleMethodFlags),
    Method(&BitTstWithOffset, vh3::kBitTstAt, kModuleMethodFlags),
    Method(&BitClrWithOffset, vh3::kBitClrAt, kModuleMethodFlags),
    Method(&CopyBitsTo, vh3::kCopyBitsTo, kModuleMethodFlags),
    Method(&CompareBits, vh3::kCompareBits, kModuleMethodFlags),
};

// Refers to the table above, so both live at namespace scope and outlast PluginEntry, which passes
// on only this record's address.
REALmoduleDefinition gBitwiseModule = host::ModuleRecord("VornhaldBitwiseModule", gBitwiseMethods);

REALmethodDefinition gEventsSharedMethods[] = {
    Method(&VornhaldEvents_SetMouse, vh3::kSetMouse),
    Method(&VornhaldEvents_GetMouse, vh3::kGetMouse),
    Method(&VornhaldEvents_CursorBlink, vh3::kCursorBlink),
    Method(&VornhaldEvents_DoubleClickTime, vh3::kDoubleClickTime),
    Method(&VornhaldEvents_LeftButtonIsDown, vh3::kLeftButtonIsDown),
    Method(&VornhaldEvents_RightButtonIsDown, vh3::kRightButtonIsDown),
    Method(&VornhaldEvents_MiddleButtonIsDown, vh3::kMiddleButtonIsDown),
    Method(&VornhaldEvents_DoubleClickDistance, vh3::kDoubleClickDistance),
    Method(&VornhaldEvents_DragThreshold, vh3::kDragThreshold),
};

// No shared properties; the interface list is the empty text.
REALclassDefinition gEventsClass =
    host::SharedClassRecord("VornhaldEvents", "", gEventsSharedMethods);

}  // namespace

void PluginEntry() {
  host::RegisterModule(&gBitwiseModule);
  host::RegisterClass(&gEventsClass);
}
