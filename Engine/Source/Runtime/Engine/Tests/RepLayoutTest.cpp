/*
 * Checks what FRepLayout builds from the test class, a test struct and a test function, and how
 * the built layout serializes. A layout holds parents, one per property element, and each parent
 * owns a contiguous range [CmdStart, CmdEnd) of commands in Cmds. The tests find parents by name
 * and element index, then compare their commands, relative handles and offsets with hand-written
 * rows. Further tests cover the role swap and lifetime lists, the presence bits of function
 * parameters, and the dynamic array size limits, checked on the writing side and again on a
 * hand-made stream for the reading side.
 */
#include "Net/RepLayout.h"

#include "RepTestSupport.h"

#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class RepLayoutTest : public testing::Test
{
protected:
    // Runs once before the suite's first test, so every layout below is built after the test types
    // are registered.
    static void SetUpTestSuite() { EnsureRepTestTypes(); }

    // Builds a new layout on each call and returns it by value, so no two tests share layout
    // state.
    static FRepLayout BuildClassLayout()
    {
        FRepLayout Layout;
        Layout.BuildFromClass(URepTestObject::StaticClass());
        return Layout;
    }

    // Linear search that matches both the property name and ArrayIndex, since a static array
    // yields one parent per element: element 2 of Ammo is found only with ArrayIndex 2. Returns -1
    // when no parent matches, and callers assert against that.
    static int32 ParentNamed(const FRepLayout& Layout, const TCHAR* Name, int32 ArrayIndex = 0)
    {
        for (int32 Index = 0; Index < Layout.Parents.Num(); ++Index)
        {
            if (Layout.Parents[Index].Property->GetFName() == FName(Name) &&
                Layout.Parents[Index].ArrayIndex == ArrayIndex)
            {
                return Index;
            }
        }
        return -1;
    }
};

// Narrows each TCHAR to a char in turn, only to label failure messages; the names passed in are
// plain ASCII, which this leaves unchanged.
std::string Narrow(const TCHAR* Text)
{
    std::string Result;
    for (; *Text; ++Text)
    {
        Result += char(*Text);
    }
    return Result;
}

// Byte offset of the named URepTestObject property, taken from the class itself, so the expected
// offsets follow the real layout including any padding.
int32 OffsetOf(const TCHAR* Name)
{
    return FindFieldOrFatal(URepTestObject::StaticClass(), FName(Name))->Offset;
}
} // namespace

TEST_F(RepLayoutTest, ClassCommandsAndHandles)
{
    const FRepLayout Layout = BuildClassLayout();
    struct FCase
    {
        const TCHAR* Parent;
        int32 ArrayIndex;
        // Commands of the parent, in order: type, handle, offset from the object.
        TArray<ERepCmdType> Types;
        TArray<int32> Handles;
        TArray<int32> Offsets;
    };
    const int32 Inner = OffsetOf(TEXT("Inner"));
    // Handles count leaves across the whole object from 1: Role 1, RemoteRole 2, Health 3 (not a
    // row here), Speed 4, Ammo's three elements 5 to 7, and Inner's four leaves 8 to 11. Delta
    // takes no handle, so Title follows Scores at 13.
    const FCase Cases[] = {
        {TEXT("Role"), 0, {ERepCmdType::Byte}, {1}, {OffsetOf(TEXT("Role"))}},
        {TEXT("RemoteRole"), 0, {ERepCmdType::Byte}, {2}, {OffsetOf(TEXT("RemoteRole"))}},
        {TEXT("Speed"), 0, {ERepCmdType::Float}, {4}, {OffsetOf(TEXT("Speed"))}},
        // A static array: one parent and one handle per element.
        {TEXT("Ammo"), 0, {ERepCmdType::Int}, {5}, {OffsetOf(TEXT("Ammo"))}},
        {TEXT("Ammo"), 2, {ERepCmdType::Int}, {7}, {OffsetOf(TEXT("Ammo")) + 8}},
        // A nested struct: one leaf per field element, its static array in element order.
        {TEXT("Inner"),
         0,
         {ERepCmdType::Int, ERepCmdType::Int, ERepCmdType::Int, ERepCmdType::Int},
         {8, 9, 10, 11},
         {Inner, Inner + 4, Inner + 8, Inner + 12}},
        // A dynamic array: its command, the element's command numbered from 1, the end.
        {TEXT("Scores"), 0, {ERepCmdType::DynamicArray, ERepCmdType::Int, ERepCmdType::End}, {12, 1, 0},
         {OffsetOf(TEXT("Scores")), 0, 0}},
        // A struct with a delta serializer takes no command and no handle.
        {TEXT("Delta"), 0, {}, {}, {}},
        {TEXT("Title"), 0, {ERepCmdType::String}, {13}, {OffsetOf(TEXT("Title"))}},
        {TEXT("Target"), 0, {ERepCmdType::Object}, {14}, {OffsetOf(TEXT("Target"))}},
        // Struct names choose vector codes without regard to case.
        {TEXT("Aim"), 0, {ERepCmdType::Vector10}, {15}, {OffsetOf(TEXT("Aim"))}},
        {TEXT("Items"),
         0,
         {ERepCmdType::DynamicArray, ERepCmdType::Int, ERepCmdType::Int, ERepCmdType::Int, ERepCmdType::Int,
          ERepCmdType::End},
         {16, 1, 2, 3, 4, 0},
         {OffsetOf(TEXT("Items")), 0, 4, 8, 12, 0}},
        {TEXT("OwnerOnlyValue"), 0, {ERepCmdType::Int}, {17}, {OffsetOf(TEXT("OwnerOnlyValue"))}},
    };
    // Asserting the range length first keeps the inner loop from reading commands of the next
    // parent when the layout holds fewer commands than the row.
    for (const FCase& Case : Cases)
    {
        const int32 ParentIndex = ParentNamed(Layout, Case.Parent, Case.ArrayIndex);
        ASSERT_NE(ParentIndex, -1) << Narrow(Case.Parent);
        const FRepParent& Parent = Layout.Parents[ParentIndex];
        ASSERT_EQ(Parent.CmdEnd - Parent.CmdStart, Case.Types.Num()) << Narrow(Case.Parent);
        for (int32 Index = 0; Index < Case.Types.Num(); ++Index)
        {
            // A parent's commands sit contiguously from CmdStart, so the row's Index-th entry is
            // compared with Cmds[CmdStart + Index].
            const FRepCmd& Cmd = Layout.Cmds[Parent.CmdStart + Index];
            EXPECT_EQ(Cmd.Type, Case.Types[Index]) << Narrow(Case.Parent) << " command " << Index;
            EXPECT_EQ(Cmd.RelativeHandle, Case.Handles[Index]) << Narrow(Case.Parent) << " command " << Index;
            // End commands are compared by type and handle only; offset and parent index are
            // checked for every other command.
            if (Cmd.Type != ERepCmdType::End)
            {
                // Commands inside a dynamic array hold offsets within one element, counted from 0,
                // so Items' fourth int sits at 12. Top-level commands hold offsets from the start
                // of the object.
                EXPECT_EQ(Cmd.Offset, Case.Offsets[Index]) << Narrow(Case.Parent) << " command " << Index;
                EXPECT_EQ(Cmd.ParentIndex, ParentIndex) << Narrow(Case.Parent);
            }
        }
    }

    // EndCmd lets a walker skip the whole array; element sizes are the inner ones.
    const FRepParent& Items = Layout.Parents[ParentNamed(Layout, TEXT("Items"))];
    // The array command's EndCmd equals the parent's CmdEnd, one past its End command, so skipping
    // the whole array takes a single jump.
    EXPECT_EQ(Layout.Cmds[Items.CmdStart].EndCmd, Items.CmdEnd);
    // ElementSize is the inner struct's full size, which is the stride between array elements.
    EXPECT_EQ(Layout.Cmds[Items.CmdStart].ElementSize, sizeof(FRepTestInner));
    // The list ends with one end command.
    EXPECT_EQ(Layout.Cmds.Last().Type, ERepCmdType::End);
    // The recorded owner is the class the layout was built from.
    EXPECT_EQ(Layout.Owner, URepTestObject::StaticClass());
}

TEST_F(RepLayoutTest, ClassParentsAndLifetimeLists)
{
    const FRepLayout Layout = BuildClassLayout();
    const int32 Role = ParentNamed(Layout, TEXT("Role"));
    const int32 RemoteRole = ParentNamed(Layout, TEXT("RemoteRole"));
    const int32 Health = ParentNamed(Layout, TEXT("Health"));
    const int32 Delta = ParentNamed(Layout, TEXT("Delta"));
    const int32 OwnerOnly = ParentNamed(Layout, TEXT("OwnerOnlyValue"));

    // Role and RemoteRole name each other through RoleSwapIndex, so a received value lands in the
    // opposite property; a parent outside the pair holds -1.
    EXPECT_EQ(Layout.RoleIndex, Role);
    EXPECT_EQ(Layout.RemoteRoleIndex, RemoteRole);
    EXPECT_EQ(Layout.Parents[Role].RoleSwapIndex, RemoteRole);
    EXPECT_EQ(Layout.Parents[RemoteRole].RoleSwapIndex, Role);
    EXPECT_EQ(Layout.Parents[Health].RoleSwapIndex, -1);
    EXPECT_EQ(Layout.FirstNonCustomParent, Role);

    // The remote role is evaluated per connection even though it is listed without condition.
    ASSERT_EQ(Layout.ConditionalLifetime.Num(), 2);
    EXPECT_EQ(Layout.ConditionalLifetime[0].ParentIndex, RemoteRole);
    EXPECT_EQ(Layout.ConditionalLifetime[0].Condition, RepCond_Custom);
    EXPECT_EQ(Layout.Parents[RemoteRole].Condition, RepCond_None);
    EXPECT_EQ(Layout.ConditionalLifetime[1].ParentIndex, OwnerOnly);
    EXPECT_EQ(Layout.ConditionalLifetime[1].Condition, RepCond_OwnerOnly);
    EXPECT_TRUE(Layout.Parents[OwnerOnly].Flags & RepParent_Conditional);

    // Health is listed twice and stored once; the custom-delta parent is in neither list.
    int32 HealthEntries = 0;
    // Every unconditional entry is marked Lifetime and not Conditional, and the custom-delta
    // parent never appears among them.
    for (uint16 ParentIndex : Layout.UnconditionalLifetime)
    {
        HealthEntries += ParentIndex == Health ? 1 : 0;
        EXPECT_NE(ParentIndex, Delta);
        EXPECT_FALSE(Layout.Parents[ParentIndex].Flags & RepParent_Conditional);
        EXPECT_TRUE(Layout.Parents[ParentIndex].Flags & RepParent_Lifetime);
    }
    EXPECT_EQ(HealthEntries, 1);
    // Together the two lists cover the parents except Delta, so a layout with N parents gives N -
    // 1 entries.
    EXPECT_EQ(Layout.UnconditionalLifetime.Num() + Layout.ConditionalLifetime.Num(), Layout.Parents.Num() - 1);

    EXPECT_TRUE(Layout.Parents[Delta].Flags & RepParent_CustomDelta);
    EXPECT_FALSE(Layout.Parents[Delta].Flags & RepParent_Lifetime);
    // Custom starts with a stale 99 and ends holding Delta alone, so CollectCustomDeltaParents
    // replaces the array's contents rather than appending to them.
    TArray<int32> Custom = {99};
    Layout.CollectCustomDeltaParents(Custom);
    ASSERT_EQ(Custom.Num(), 1);
    EXPECT_EQ(Custom[0], Delta);
}

TEST_F(RepLayoutTest, StructLayoutTakesEveryFieldElementAsParent)
{
    FRepLayout Layout;
    Layout.BuildFromStruct(GetRepTestInnerStruct());
    // A struct layout makes each field element a parent with one command: handles 1 to 4 at
    // offsets 0, 4, 8 and 12. The fourth parent is element 2 of a static array. The command count
    // of 4 equals the parent count, so unlike the class layout this one has no trailing End
    // command.
    ASSERT_EQ(Layout.Parents.Num(), 4);
    for (int32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_EQ(Layout.Cmds[Layout.Parents[Index].CmdStart].RelativeHandle, Index + 1);
        EXPECT_EQ(Layout.Cmds[Layout.Parents[Index].CmdStart].Offset, Index * 4);
    }
    EXPECT_EQ(Layout.Parents[3].ArrayIndex, 2);
    EXPECT_EQ(Layout.Cmds.Num(), 4);
}

TEST_F(RepLayoutTest, FunctionParametersCarryPresenceBits)
{
    UFunction* Fire = URepTestObject::StaticClass()->FindFunctionByName(FName(TEXT("Fire")));
    ASSERT_NE(Fire, nullptr);
    FRepLayout Layout;
    // Parents follow the function's parameters, four here, and Owner is the function rather than
    // the class.
    Layout.BuildFromFunction(Fire);
    // The return value ends the layout.
    ASSERT_EQ(Layout.Parents.Num(), 4);
    EXPECT_EQ(Layout.Parents[0].Property->GetFName(), FName(TEXT("bHeld")));
    EXPECT_EQ(Layout.Parents[3].Property->GetFName(), FName(TEXT("Spread")));
    EXPECT_EQ(Layout.Owner, Fire);

    UProperty* Held = Layout.Parents[0].Property;
    UProperty* Count = Layout.Parents[1].Property;
    UProperty* Tag = Layout.Parents[2].Property;
    UProperty* Spread = Layout.Parents[3].Property;
    struct FCase
    {
        bool bHeld;
        int32 Count;
        const TCHAR* Tag;
        int64 ExpectedBits;
    };
    // Count 5 adds 32 value bits to its presence bit, giving 1 + 33 + 1 + 1 = 38 bits in all.
    // False and true cost the same because the bool is written as its value with no presence bit.
    const FCase Cases[] = {
        // A boolean costs its value only; each parameter at its default costs one bit.
        {false, 0, TEXT(""), 1 + 1 + 1 + 1},
        {true, 0, TEXT(""), 1 + 1 + 1 + 1},
        {false, 5, TEXT(""), 1 + 33 + 1 + 1},
    };
    for (const FCase& Case : Cases)
    {
        TArray<uint8> Block;
        // The block is zeroed, then each parameter is constructed in place so the FString exists
        // before it is assigned. Every parameter is destroyed again at the end of the pass.
        Block.AddZeroed(Fire->ParamBlockSize);
        for (const FRepParent& Parent : Layout.Parents)
        {
            Parent.Property->InitializeValue(Block.GetData() + Parent.Property->Offset);
        }
        *reinterpret_cast<bool*>(Block.GetData() + Held->Offset) = Case.bHeld;
        *reinterpret_cast<int32*>(Block.GetData() + Count->Offset) = Case.Count;
        *reinterpret_cast<FString*>(Block.GetData() + Tag->Offset) = Case.Tag;

        FPackageMapBitWriter Writer(nullptr, 0, true);
        Layout.WriteFunctionParameters(Writer, Block.GetData());
        EXPECT_FALSE(Writer.HasError());
        // The bit count is compared exactly, so any extra bit written beyond the parameters fails
        // the case.
        EXPECT_EQ(Writer.GetNumBits(), Case.ExpectedBits) << Case.Count;

        TArray<uint8> Received;
        Received.AddZeroed(Fire->ParamBlockSize);
        // The reader is bounded by exactly the number of bits written.
        FPackageMapBitReader Reader(nullptr, Writer.GetData(), Writer.GetNumBits());
        Layout.ReadFunctionParameters(Reader, Received.GetData());
        EXPECT_FALSE(Reader.HasError());
        EXPECT_EQ(*reinterpret_cast<bool*>(Received.GetData() + Held->Offset), Case.bHeld);
        EXPECT_EQ(*reinterpret_cast<int32*>(Received.GetData() + Count->Offset), Case.Count);
        // Spread is never set and crosses the wire at its default, so the received block keeps 0.
        EXPECT_EQ(*reinterpret_cast<float*>(Received.GetData() + Spread->Offset), 0.f);
        for (const FRepParent& Parent : Layout.Parents)
        {
            Parent.Property->DestroyValue(Block.GetData() + Parent.Property->Offset);
            Parent.Property->DestroyValue(Received.GetData() + Parent.Property->Offset);
        }
    }

    // A truncated record stops reading; the rest keep their initial values.
    TArray<uint8> Received;
    Received.AddZeroed(Fire->ParamBlockSize);
    const uint8 OneBit = 0x3; // bHeld = 1, Count present, then nothing
    FPackageMapBitReader Reader(nullptr, &OneBit, 2);
    Layout.ReadFunctionParameters(Reader, Received.GetData());
    // Count's presence bit is set but its 32 value bits are absent, so the read sets the error and
    // Count keeps the zero the block started with.
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(*reinterpret_cast<int32*>(Received.GetData() + Count->Offset), 0);
    Tag->DestroyValue(Received.GetData() + Tag->Offset);
}

TEST_F(RepLayoutTest, ArrayLimitsHoldWritingAndReading)
{
    FRepLayout Layout;
    Layout.BuildFromStruct(GetRepTestArraysStruct());
    struct FCase
    {
        int32 Small;
        int32 Large;
        bool bAccepted;
    };
    // Small elements take 32 bytes and Large elements 33. Worked limits: 2048 x 32 = 65536 fits
    // exactly; 1985 x 33 = 65505 fits while 1986 x 33 = 65538 would not; 2048 x 33 = 67584 is
    // over.
    const FCase Cases[] = {
        {2048, 0, true},  // 2048 x 32 bytes is exactly the memory limit
        {2049, 0, false}, // one element too many
        {0, 2048, false}, // 2048 x 33 bytes is over the memory limit
        {0, 1985, true},  // 1985 x 33 bytes still fits
    };
    for (const FCase& Case : Cases)
    {
        FRepTestArrays Source;
        Source.Small.SetNum(Case.Small);
        Source.Large.SetNum(Case.Large);
        if (Case.Small > 0)
        {
            Source.Small.Last().Words[7] = 77;
        }
        FPackageMapBitWriter Writer(nullptr, 0, true);
        bool bUnmapped = false;
        Layout.SerializeStructProperties(Writer, nullptr, &Source, bUnmapped);
        // On the writing side, acceptance shows only as the writer's error state.
        EXPECT_EQ(!Writer.HasError(), Case.bAccepted) << Case.Small << " " << Case.Large;

        // The same counts on the wire, written by hand, fail the reader likewise.
        FBitWriter Crafted(0, true);
        // Each array goes on the wire as a 16-bit count followed by its elements' bytes, written
        // without any writer-side check, so the reader alone must reject the bad counts; 2049
        // still fits a uint16.
        uint16 SmallCount = uint16(Case.Small);
        uint16 LargeCount = uint16(Case.Large);
        Crafted << SmallCount;
        TArray<uint8> Zeros;
        Zeros.AddZeroed(Case.Small * 32);
        Crafted.Serialize(Zeros.GetData(), Zeros.Num());
        Crafted << LargeCount;
        Zeros.Empty();
        Zeros.AddZeroed(Case.Large * 33);
        Crafted.Serialize(Zeros.GetData(), Zeros.Num());

        FRepTestArrays Target;
        FPackageMapBitReader Reader(nullptr, Crafted.GetData(), Crafted.GetNumBits());
        Layout.SerializeStructProperties(Reader, nullptr, &Target, bUnmapped);
        EXPECT_EQ(!Reader.HasError(), Case.bAccepted) << Case.Small << " " << Case.Large;
        if (!Case.bAccepted)
        {
            // On rejection the reader never grows Small beyond MAX_ARRAY_SIZE and never fills
            // Large, so a bad count does not allocate what it claims.
            EXPECT_LE(Target.Small.Num(), MAX_ARRAY_SIZE);
            EXPECT_EQ(Target.Large.Num(), 0);
        }
    }

    // A round trip of an accepted array keeps its values.
    FRepTestArrays Source;
    Source.Small.SetNum(3);
    Source.Small[2].Words[5] = -4;
    FPackageMapBitWriter Writer(nullptr, 0, true);
    bool bUnmapped = false;
    Layout.SerializeStructProperties(Writer, nullptr, &Source, bUnmapped);
    FRepTestArrays Target;
    // Large starts with 4 elements and ends empty, so reading sets each array to the received
    // count instead of keeping old elements.
    Target.Large.SetNum(4);
    FPackageMapBitReader Reader(nullptr, Writer.GetData(), Writer.GetNumBits());
    Layout.SerializeStructProperties(Reader, nullptr, &Target, bUnmapped);
    ASSERT_FALSE(Reader.HasError());
    ASSERT_EQ(Target.Small.Num(), 3);
    EXPECT_EQ(Target.Small[2].Words[5], -4);
    EXPECT_EQ(Target.Large.Num(), 0);
}
