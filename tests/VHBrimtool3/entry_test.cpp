// VHBrimtool3's start-up: the names asked of the resolver, the order of the
// registrations, and every member of both records as the host receives them.
#include "brimtool3_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// Compared character for character and in this order, uneven spacing included. The last two
// entries are each one declaration joined from adjacent literals; a comma between the pieces would
// make more than thirteen entries and fail the size check.
const Strings kBitwiseLines = {
    "HiWord(value as Int32) as Int32",
    "LoWord(value as Int32) as Int32",
    "Endian16Swap(value as Int16) as Int16",
    "Endian32Swap(value as Int32) as Int32",
    "BitShift(op as Int32,bit as Int32) as Int32",
    "BitSet(extends data as MemoryBlock,bit as Integer)",
    "BitTst(extends data as MemoryBlock,bit as Integer) as Boolean",
    "BitClr(extends data as MemoryBlock,bit as Integer)",
    "BitSet(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
    "BitTst(extends data as MemoryBlock,byteOffset as Integer, bit as Integer) as Boolean",
    "BitClr(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
    "CopyBitsTo(extends src as MemoryBlock,srcByteOffset as Integer, srcBitOffset as Integer, "
    "dest as MemoryBlock,dstByteOffset as Integer, dstBitOffset as Integer,bitCount as Integer)",
    "CompareBits(extends blockA as MemoryBlock,byteOffsetA as Integer, bitOffsetA as Integer, "
    "blockB as MemoryBlock,byteOffsetB as Integer, bitOffsetB as Integer,bitCount as Integer) as "
    "Boolean",
};

// The same texts are the keys by which WithEvents::FindEvents looks the methods up, so a changed
// declaration has to be changed in both places.
const Strings kEventsLines = {
    "SetMouse(x as Double,y as Double)",
    "GetMouse() as REALbasic.Point",
    "CursorBlink as Boolean",
    "DoubleClickTime as Integer",
    "LeftButtonIsDown as Boolean",
    "RightButtonIsDown as Boolean",
    "MiddleButtonIsDown as Boolean",
    "DoubleClickDistance() as Integer",
    "DragThreshold() as Integer",
};

// Checks a registered method table against the expected declarations, position by position, with
// one flags value shared by the whole table.
void ExpectMethodTable(const std::vector<standin::MethodRecord> &methods, const Strings &lines,
                       uint32_t flags) {
  // A fatal check, because the loop indexes methods by the size of lines. It leaves only this
  // helper; the calling test carries on.
  ASSERT_EQ(methods.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Names the declaration in any failure below, which would otherwise show only the values.
    SCOPED_TRACE(lines[i]);
    EXPECT_NE(methods[i].function, nullptr);
    EXPECT_EQ(methods[i].setterFunction, nullptr);
    EXPECT_EQ(methods[i].declaration, lines[i]);
    EXPECT_EQ(methods[i].flags, flags);
    EXPECT_EQ(methods[i].attributeCount, 0u);
    EXPECT_EQ(methods[i].attributes, nullptr);
  }
}

// Asked() lists the names looked up and Calls() the entries then called, so the two logs separate
// resolving an entry from using it.
TEST_F(Brimtool3, FirstStartAsksForEntriesInOrderAndRegistersModuleThenClass) {
  Start();
  EXPECT_EQ(host().Asked(),
            (Strings{"RegisterPluginVersion", "PluginRegisterModule", "PluginRegisterClass"}));
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)",
                                     "PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
  EXPECT_EQ(host().Rejected(), Strings());
}

// The module and class entries found by the first start are kept and called again without a
// lookup, while the version entry is looked up on each start.
TEST_F(Brimtool3, SecondStartAsksOnlyForTheVersionEntryAndRegistersBothAgain) {
  Start();
  // Empties the logs only. The records already received stay, which is why two modules and two
  // classes are counted at the end.
  host().ClearLog();
  Start();
  EXPECT_EQ(host().Asked(), Strings{"RegisterPluginVersion"});
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)",
                                     "PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
  EXPECT_EQ(host().Modules().size(), 2u);
  EXPECT_EQ(host().Classes().size(), 2u);
}

TEST_F(Brimtool3, WithoutTheModuleEntryOnlyTheClassIsRegistered) {
  // Leaves PluginRegisterModule unknown to the host. The start must skip the module and still go
  // on to the class, which comes after it.
  host().KnowOnly({"RegisterPluginVersion", "PluginRegisterClass"});
  Start();
  EXPECT_TRUE(host().Modules().empty());
  ASSERT_EQ(host().Classes().size(), 1u);
  // The missing entry is not cached: the next start asks for it again.
  host().ClearLog();
  // PluginRegisterClass is not asked for this time, since the first start found it; only the
  // version entry and the missing one are.
  Start();
  EXPECT_EQ(host().Asked(), (Strings{"RegisterPluginVersion", "PluginRegisterModule"}));
}

// The version call comes first, but the registrations do not depend on it: without its entry it is
// skipped and the other two follow in their usual order.
TEST_F(Brimtool3, WithoutTheVersionEntryTheRecordsAreStillRegistered) {
  host().Forget("RegisterPluginVersion");
  Start();
  EXPECT_EQ(host().Calls(), (Strings{"PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
}

TEST_F(Brimtool3, ModuleRecordCarriesExactlyTheThirteenMethods) {
  Start();
  const standin::ModuleRecord *module = host().Module(kBitwise);
  ASSERT_NE(module, nullptr);
  const REALmoduleDefinition &m = module->raw;
  // The same 13 that is passed to RegisterPluginVersion; the method count below is 13 as well, but
  // independently of it.
  EXPECT_EQ(m.version, 13u);
  EXPECT_EQ(module->name, kBitwise);
  EXPECT_EQ(m.methodCount, 13u);
  // All thirteen methods must carry flags 20, whereas the shared methods of the class carry 0.
  ExpectMethodTable(module->methods, kBitwiseLines, 20);
  // Every later member is empty.
  EXPECT_EQ(m.constants, nullptr);
  // Pointer and count are checked in pairs, so neither a stray pointer nor a leftover count goes
  // unnoticed.
  EXPECT_EQ(m.constantCount, 0u);
  EXPECT_EQ(m.properties, nullptr);
  EXPECT_EQ(m.propertyCount, 0u);
  EXPECT_EQ(m.structures, nullptr);
  EXPECT_EQ(m.structureCount, 0u);
  EXPECT_EQ(m.enums, nullptr);
  EXPECT_EQ(m.enumCount, 0u);
  EXPECT_EQ(m.attributes, nullptr);
  EXPECT_EQ(m.attributeCount, 0u);
  EXPECT_EQ(m.delegates, nullptr);
  EXPECT_EQ(m.delegateCount, 0u);
  EXPECT_EQ(m.classes, nullptr);
  EXPECT_EQ(m.classCount, 0u);
  EXPECT_EQ(m.interfaces, nullptr);
  EXPECT_EQ(m.interfaceCount, 0u);
  EXPECT_EQ(m.modules, nullptr);
  EXPECT_EQ(m.moduleCount, 0u);
  EXPECT_EQ(m.controls, nullptr);
  EXPECT_EQ(m.controlCount, 0u);
}

TEST_F(Brimtool3, ClassRecordCarriesNineSharedMethodsAndNothingElse) {
  Start();
  const standin::ClassRecord *cls = host().Class(kEvents);
  ASSERT_NE(cls, nullptr);
  const REALclassDefinition &c = cls->raw;
  EXPECT_EQ(cls->name, kEvents);
  ExpectSharedMembersOnly(c);
  // The interface list is the empty text, not null.
  ASSERT_NE(c.interfaces, nullptr);
  // The null check before this is fatal, so the text is compared only once the raw pointer is
  // known to be set.
  EXPECT_EQ(cls->interfaces, "");
  EXPECT_EQ(c.sharedProperties, nullptr);
  EXPECT_EQ(c.sharedPropertyCount, 0u);
  // All nine methods are in the shared table, which fits the fixture calling them as plain
  // functions with no object argument.
  EXPECT_EQ(c.sharedMethodCount, 9u);
  ExpectMethodTable(cls->sharedMethods, kEventsLines, 0);
}

TEST_F(Brimtool3, RecordsAreTheSameStaticsOnEveryStart) {
  Start();
  Start();
  // Fatal, because the lines below index the second record.
  ASSERT_EQ(host().Modules().size(), 2u);
  // Compares the addresses the host was given, not the contents: the second start must hand over
  // the very same record.
  EXPECT_EQ(host().Modules()[0].address, host().Modules()[1].address);
  EXPECT_EQ(host().Classes()[0].address, host().Classes()[1].address);
}

TEST_F(Brimtool3, ExportsREALPluginMainButNotItsInternals) {
  // Shows that symbol lookup works on this library, so the nulls below mean that a name is not
  // exported.
  EXPECT_NE(plugin_->Symbol("REALPluginMain"), nullptr);
  // Each internal function is tried under its plain name and its mangled C++ one, so it is caught
  // whichever linkage it might be exported with.
  for (const char *name : {"PluginEntry", "_Z11PluginEntryv", "HiWord", "_Z6HiWordi",
                           "MemoryBlockPtr", "_Z14MemoryBlockPtrP16REALobjectStruct"}) {
    EXPECT_EQ(plugin_->Symbol(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace vhtest
