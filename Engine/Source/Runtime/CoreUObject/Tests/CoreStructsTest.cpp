// The core reflected structures: names, stored and computed flags, members in declaration
// order, defaults, and their network and text forms.
#include "UObject/CoreStructs.h"

#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Enum.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/SavedPropertyTag.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/VantorType.h"

#include "Misc/Timespan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Converts an FString to a std::string for gtest messages and comparisons by copying each code
// unit; any unit at or above 128 becomes '?', so two strings that differ only in non-ASCII
// characters convert to the same result.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR C = (*Text)[Index];
        Out.push_back(C < 128 ? char(C) : '?');
    }
    return Out;
}

// Follows the Children list through Next, so names come out in declaration order and the
// comparison with FCase::Members is order-sensitive; a struct with no reflected members gives an
// empty vector.
std::vector<std::string> ChildNames(const UStruct* Struct)
{
    std::vector<std::string> Names;
    for (UField* Field = Struct->Children; Field; Field = Field->Next)
    {
        Names.push_back(Utf8(Field->GetName()));
    }
    return Names;
}

class CoreStructsTest : public testing::Test
{
protected:
    // Runs once before any test in the suite; the core structs must be registered before
    // GetCoreStruct can return them.
    static void SetUpTestSuite()
    {
        // Initialization is skipped when another suite in the same process has already done it.
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        // Called whether or not initialization just happened.
        ProcessCompiledInRegistrations();
    }
};
} // namespace

TEST_F(CoreStructsTest, RegisteredWithNamesFlagsAndMembers)
{
    // Named flag groups are combined into each expected mask; 0x30 is shared by most rows and is
    // used as given.
    constexpr uint32 Net = STRUCT_NetSerializeNative;
    constexpr uint32 Pod = STRUCT_IsPlainOldData | STRUCT_NoDestructor;
    constexpr uint32 Zero = STRUCT_ZeroConstructor;
    constexpr uint32 Text = STRUCT_ExportTextItemNative | STRUCT_ImportTextItemNative;
    constexpr uint32 ValueOps = STRUCT_SerializeNative | STRUCT_CopyNative | STRUCT_IdenticalNative;
    // A null Super means the super struct is not checked for that row.
    struct FCase
    {
        const TCHAR* Name;
        uint32 Flags;
        int32 Size;
        std::vector<std::string> Members;
        const TCHAR* Super;
    };
    // Plane lists only W because X, Y and Z come from its Vector super, giving 12 + 4 = 16 bytes;
    // DateTime and Timespan have no reflected members, and StringAssetReference takes its expected
    // size from the native type.
    const FCase Cases[] = {
        {TEXT("Vector"), 0x30 | Net | Pod | Zero, 12, {"X", "Y", "Z"}, nullptr},
        {TEXT("Vector2D"), 0x30 | Net | Pod | Zero, 8, {"X", "Y"}, nullptr},
        {TEXT("Vector4"), 0x30 | Zero, 16, {"X", "Y", "Z", "W"}, nullptr},
        {TEXT("Plane"), 0x30 | Net | Pod | Zero, 16, {"W"}, TEXT("Vector")},
        // The constructor writes W = 1: no zero constructor.
        {TEXT("Quat"), 0x30 | Net | Pod, 16, {"X", "Y", "Z", "W"}, nullptr},
        {TEXT("Rotator"), 0x30 | Net | Pod | Zero, 12, {"Pitch", "Yaw", "Roll"}, nullptr},
        {TEXT("Matrix"), 0x30 | Pod | Zero, 64, {"XPlane", "YPlane", "ZPlane", "WPlane"}, nullptr},
        {TEXT("Transform"), Pod, 48, {"Rotation", "Translation", "Scale3D"}, nullptr},
        {TEXT("Box"), 0x30 | Pod | Zero, 28, {"Min", "Max", "IsValid"}, nullptr},
        {TEXT("BoxSphereBounds"), Zero, 28, {"Origin", "BoxExtent", "SphereRadius"}, nullptr},
        {TEXT("TwoVectors"), 0x30 | Zero, 24, {"v1", "v2"}, nullptr},
        {TEXT("IntVector"), 0x30 | Pod | Zero, 12, {"X", "Y", "Z"}, nullptr},
        {TEXT("Color"), 0x30 | Pod | Zero, 4, {"B", "G", "R", "A"}, nullptr},
        {TEXT("Guid"), 0x30 | Zero | Text, 16, {"A", "B", "C", "D"}, nullptr},
        {TEXT("DateTime"), 0x30 | Zero | ValueOps | Text, 8, {}, nullptr},
        {TEXT("Timespan"), 0x30 | Zero | ValueOps | STRUCT_ExportTextItemNative, 8, {}, nullptr},
        {TEXT("NetworkGUID"), 0x30 | Net, 4, {"Value"}, nullptr},
        {TEXT("StringAssetReference"),
         Zero | ValueOps | Text | STRUCT_SerializeFromMismatchedTag, int32(sizeof(FStringAssetReference)),
         {"AssetLongPathname"}, nullptr},
        // Purely reflected: the computed flags come from the members.
        {TEXT("FloatRange"), Pod | Zero, 16, {"LowerBound", "UpperBound"}, nullptr},
        {TEXT("InterpCurvePointFloat"), Pod | Zero, 20, {"InVal", "OutVal", "ArriveTangent", "LeaveTangent", "InterpMode"}, nullptr},
        {TEXT("InterpCurveVector"), Zero, 16, {"Points"}, nullptr},
        {TEXT("FallbackStruct"), Pod | Zero, 1, {}, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        // Labels every failure inside the loop with the struct name, since one assertion covers
        // all rows.
        SCOPED_TRACE(Utf8(Case.Name));
        UScriptStruct* Struct = GetCoreStruct(Case.Name);
        ASSERT_NE(Struct, nullptr);
        // The expected path is the package path plus the name, for example "/Script/CoreUObject."
        // + "Vector".
        EXPECT_EQ(Struct->GetPathName(), FString(TEXT("/Script/CoreUObject.")) + Case.Name);
        // Masked comparison: all of the 0x45 bits must be set, and other object flags may also be
        // present.
        EXPECT_EQ(Struct->GetFlags() & 0x45u, 0x45u);
        // StructFlags must match exactly, so one extra or missing bit fails; the actual value is
        // printed in hex.
        EXPECT_EQ(Struct->StructFlags, Case.Flags) << std::hex << Struct->StructFlags;
        EXPECT_EQ(Struct->InstanceSize, Case.Size);
        EXPECT_EQ(ChildNames(Struct), Case.Members);
        if (Case.Super != nullptr)
        {
            ASSERT_NE(Struct->SuperStruct, nullptr);
            EXPECT_EQ(Struct->SuperStruct->GetName(), FString(Case.Super));
        }
    }
    // An unknown name yields null rather than a fallback.
    EXPECT_EQ(GetCoreStruct(TEXT("NoSuchStruct")), nullptr);
    // GetFallbackStruct and the name lookup must return the same registered object.
    EXPECT_EQ(GetFallbackStruct(), GetCoreStruct(TEXT("FallbackStruct")));
    UPackage* Package = GetCoreStruct(TEXT("Vector"))->GetOutermost();
    // Only bit 0x10 of the outer package's flags is required.
    EXPECT_TRUE((Package->GetPackageFlags() & 0x10u) != 0);
}

TEST_F(CoreStructsTest, TimespanExportsItsDefaultText)
{
    UScriptStruct* Struct = GetCoreStruct(TEXT("Timespan"));
    ASSERT_NE(Struct, nullptr);
    // The expected text below reads these arguments as 1 day, 2 hours, 3 minutes, 4 seconds and 5
    // milliseconds.
    const FTimespan Value(1, 2, 3, 4, 5);
    const FTimespan Default;
    // Text starts as "=" and the expected result keeps it, so the export appends rather than
    // replacing the string.
    FString Text = TEXT("=");
    ASSERT_TRUE(Struct->GetNativeOps()->ExportTextItem(Text, &Value, &Default, nullptr, 0, nullptr));
    EXPECT_EQ(Text, FString(TEXT("=+1.02:03:04.005")));
}

TEST_F(CoreStructsTest, MemberOffsetsAndPropertyFlags)
{
    UScriptStruct* Transform = GetCoreStruct(TEXT("Transform"));
    ASSERT_NE(Transform, nullptr);
    // The members are taken by position in the Children list, so this relies on declaration order
    // Rotation, Translation, Scale3D.
    const UProperty* Rotation = static_cast<UProperty*>(Transform->Children);
    const UProperty* Translation = static_cast<UProperty*>(Rotation->Next);
    const UProperty* Scale = static_cast<UProperty*>(Translation->Next);
    // The 16-byte steps give offsets 0, 16 and 32, and the last member ends at 48, the
    // InstanceSize checked in the first test.
    EXPECT_EQ(Rotation->Offset, 0);
    EXPECT_EQ(Translation->Offset, 16);
    EXPECT_EQ(Scale->Offset, 32);
    // HasAllPropertyFlags needs every bit of the mask; extra flags are allowed.
    EXPECT_TRUE(Rotation->HasAllPropertyFlags(0x1000005ull));

    UScriptStruct* Box = GetCoreStruct(TEXT("Box"));
    // IsValid is the third child of Box; its reflected offset must equal the native offsetof, so
    // the reflected layout matches the C++ layout.
    const UProperty* IsValid = static_cast<UProperty*>(Box->Children->Next->Next);
    EXPECT_EQ(IsValid->Offset, int32(offsetof(FBox, IsValid)));
    EXPECT_TRUE(IsValid->HasAllPropertyFlags(0x40000200ull | CPF_NoDestructor));
    EXPECT_FALSE(IsValid->HasAnyPropertyFlags(CPF_Edit));

    const UProperty* VectorX = static_cast<UProperty*>(GetCoreStruct(TEXT("Vector"))->Children);
    // Vector X and Guid A differ only by the 0x4 bit in these masks; Guid A must also lack
    // CPF_BlueprintVisible.
    EXPECT_TRUE(VectorX->HasAllPropertyFlags(0x41000205ull | CPF_NoDestructor));
    const UProperty* GuidA = static_cast<UProperty*>(GetCoreStruct(TEXT("Guid"))->Children);
    EXPECT_TRUE(GuidA->HasAllPropertyFlags(0x41000201ull | CPF_NoDestructor));
    EXPECT_FALSE(GuidA->HasAnyPropertyFlags(CPF_BlueprintVisible));
}

TEST_F(CoreStructsTest, DefaultInstances)
{
    // Transform's default scale is one, not zero; the quaternion is the identity.
    UScriptStruct* Transform = GetCoreStruct(TEXT("Transform"));
    // 64 bytes aligned to 16 hold one 48-byte Transform; InitInstances constructs a default
    // instance in this raw memory.
    alignas(16) uint8 Memory[64];
    Transform->InitInstances(Memory, 1);
    const float* Floats = reinterpret_cast<const float*>(Memory);
    // Rotation occupies floats 0 to 3, so index 3 is the quaternion W of 1; Translation starts at
    // index 4 and is 0; Scale3D is indices 8 to 10, all 1.
    EXPECT_EQ(Floats[3], 1.f);
    EXPECT_EQ(Floats[8], 1.f);
    EXPECT_EQ(Floats[9], 1.f);
    EXPECT_EQ(Floats[10], 1.f);
    EXPECT_EQ(Floats[4], 0.f);

    UScriptStruct* Quat = GetCoreStruct(TEXT("Quat"));
    FQuat Q(5.f, 5.f, 5.f, 5.f);
    // ClearValues restores the default (0,0,0,1) rather than zero bytes, matching Quat's missing
    // zero-constructor flag.
    Quat->ClearValues(&Q, 1);
    EXPECT_EQ(Q, FQuat(0.f, 0.f, 0.f, 1.f));

    UScriptStruct* Oriented = GetCoreStruct(TEXT("OrientedBox"));
    FOrientedBox Box;
    Box.ExtentY = 7.f;
    Box.AxisY = FVector(3.f, 3.f, 3.f);
    // Only ExtentY and AxisY were changed, and both must return to their defaults of 1 and
    // (0,1,0).
    Oriented->ClearValues(&Box, 1);
    EXPECT_EQ(Box.ExtentY, 1.f);
    EXPECT_EQ(Box.AxisY, FVector(0.f, 1.f, 0.f));
}

TEST_F(CoreStructsTest, PlaneNetSerializationRoundsHalvesUp)
{
    UScriptStruct* Plane = GetCoreStruct(TEXT("Plane"));
    ASSERT_NE(Plane->NativeOps, nullptr);
    // Components are chosen to show the rounding: 1.5 to 2, -1.5 to -1 (halves go up, not away
    // from zero), 2.49 to 2, and 0 stays 0.
    FPlane Sent(1.5f, -1.5f, 2.49f, 0.f);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    bool bSuccess = false;
    EXPECT_TRUE(Plane->NativeOps->NetSerialize(Writer, nullptr, bSuccess, &Sent));
    EXPECT_TRUE(bSuccess);
    // Four components at two bytes each give exactly 8 bytes.
    ASSERT_EQ(Bytes.Num(), 8);
    const int16 Expected[4] = {2, -1, 2, 0};
    for (int32 Index = 0; Index < 4; ++Index)
    {
        int16 Value = 0;
        // Each pair of bytes is read in host byte order as an int16 and compared with the rounded
        // value.
        std::memcpy(&Value, Bytes.GetData() + Index * 2, 2);
        EXPECT_EQ(Value, Expected[Index]) << Index;
    }

    // Prefilled with 9 so every component must be overwritten by the read; the same NetSerialize
    // reads because the archive direction decides.
    FPlane Received(9.f, 9.f, 9.f, 9.f);
    FMemoryReader Reader(Bytes);
    EXPECT_TRUE(Plane->NativeOps->NetSerialize(Reader, nullptr, bSuccess, &Received));
    // The read-back plane holds the rounded integers, so the fractional parts are lost.
    EXPECT_EQ(Received, FPlane(2.f, -1.f, 2.f, 0.f));
}

TEST_F(CoreStructsTest, VectorAndRotatorNetSerializeThroughTheirTypes)
{
    struct FCase
    {
        const TCHAR* Name;
        // Untyped pointers let one loop drive both types, since NativeOps::NetSerialize takes
        // untyped data.
        void* Sent;
        void* Received;
    };
    // Whole-number components allow exact equality after the round trip.
    FVector SentVector(12.f, -7.f, 300.f);
    FVector ReceivedVector(0.f, 0.f, 0.f);
    FRotator SentRotator(90.f, 180.f, -90.f);
    FRotator ReceivedRotator(1.f, 1.f, 1.f);
    const FCase Cases[] = {{TEXT("Vector"), &SentVector, &ReceivedVector},
                           {TEXT("Rotator"), &SentRotator, &ReceivedRotator}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Utf8(Case.Name));
        UScriptStruct* Struct = GetCoreStruct(Case.Name);
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        bool bSuccess = false;
        EXPECT_TRUE(Struct->NativeOps->NetSerialize(Writer, nullptr, bSuccess, Case.Sent));
        // Only a non-empty payload is checked, not its format or size.
        EXPECT_GT(Bytes.Num(), 0);
        FMemoryReader Reader(Bytes);
        // The read's return value is not checked; only the received values after the loop are.
        Struct->NativeOps->NetSerialize(Reader, nullptr, bSuccess, Case.Received);
    }
    EXPECT_EQ(ReceivedVector, SentVector);
    // Pitch and Yaw must come back within 0.01; Roll is not checked.
    EXPECT_NEAR(ReceivedRotator.Pitch, 90.f, 0.01f);
    EXPECT_NEAR(ReceivedRotator.Yaw, 180.f, 0.01f);
}

TEST_F(CoreStructsTest, StringAssetReferenceTextAndOtherKinds)
{
    UScriptStruct* Struct = GetCoreStruct(TEXT("StringAssetReference"));
    FNativeStructOps* Ops = Struct->NativeOps;
    ASSERT_NE(Ops, nullptr);

    FStringAssetReference Empty;
    FString Text;
    // A default reference exports as "None"; no default value is passed.
    EXPECT_TRUE(Ops->ExportTextItem(Text, &Empty, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(Text, FString(TEXT("None")));

    struct FCase
    {
        const TCHAR* Input;
        bool bOk;
        const TCHAR* Path;
    };
    // A plain path is kept; "none" in any case gives an empty path; a class-prefixed quoted path
    // keeps only the quoted part; a missing closing quote fails.
    const FCase Cases[] = {
        {TEXT("/Game/Maps/Level.Level"), true, TEXT("/Game/Maps/Level.Level")},
        {TEXT("none"), true, TEXT("")},
        {TEXT("Texture2D'/Game/T.T'"), true, TEXT("/Game/T.T")},
        {TEXT("Texture2D'/Game/T.T"), false, TEXT("")},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Utf8(Case.Input));
        // Each case starts from a non-empty path, so the "none" case shows that the import clears
        // it.
        FStringAssetReference Value(TEXT("/Game/Old.Old"));
        const TCHAR* Cursor = Case.Input;
        EXPECT_EQ(Ops->ImportTextItem(Cursor, &Value, 0, nullptr, nullptr), Case.bOk);
        if (Case.bOk)
        {
            EXPECT_EQ(Value.ToString(), FString(Case.Path));
            // The cursor must reach the terminator, showing the whole input was consumed.
            EXPECT_EQ(*Cursor, TCHAR(0));
        }
    }

    // A stored string becomes the reference; other stored kinds are refused.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FString Stored(TEXT("/Game/A.A"));
    // Stores the FString as a string property would be written, for the mismatched-tag read below.
    Writer << Stored;
    FMemoryReader Reader(Bytes);
    FStringAssetReference Read;
    // A saved tag of type StrProperty is accepted and its string becomes the reference path.
    EXPECT_TRUE(Ops->SerializeFromMismatchedTag(FSavedPropertyTag(FName(TEXT("StrProperty"))), Reader, &Read));
    EXPECT_EQ(Read.ToString(), Stored);
    // An IntProperty tag is refused, as is an ObjectProperty tag on StringClassReference below.
    EXPECT_FALSE(Ops->SerializeFromMismatchedTag(FSavedPropertyTag(FName(TEXT("IntProperty"))), Reader, &Read));
    EXPECT_FALSE(GetCoreStruct(TEXT("StringClassReference"))
                     ->NativeOps->SerializeFromMismatchedTag(FSavedPropertyTag(FName(TEXT("ObjectProperty"))), Reader,
                                                             &Read));
}

TEST_F(CoreStructsTest, EnumeratedByteMembersUseTheirEnumerations)
{
    struct FCase
    {
        const TCHAR* Struct;
        const TCHAR* Member;
        UEnum* Enum;
        uint8 Value;
        const TCHAR* Text;
        const TCHAR* Imported;
        uint8 ImportedValue;
        int64 NetBits;
    };
    // EInterpCurveMode has six values (three bits), ERangeBoundTypes three (two bits). A
    // namespaced enumeration exports the bare name and imports it too.
    UEnum* const CurveMode = StaticEnum_EInterpCurveMode();
    UEnum* const BoundType = StaticEnum_ERangeBoundTypes();
    // Each row exports one value and imports a different one, so a successful import must change
    // Value; the last row imports a namespace-qualified name.
    const FCase Cases[] = {
        {TEXT("InterpCurvePointFloat"), TEXT("InterpMode"), CurveMode, CIM_CurveUser, TEXT("CIM_CurveUser"), TEXT("CIM_CurveAutoClamped"), CIM_CurveAutoClamped, 3},
        {TEXT("InterpCurvePointVector2D"), TEXT("InterpMode"), CurveMode, CIM_Constant, TEXT("CIM_Constant"), TEXT("CIM_Linear"), CIM_Linear, 3},
        {TEXT("InterpCurvePointVector"), TEXT("InterpMode"), CurveMode, CIM_CurveAuto, TEXT("CIM_CurveAuto"), TEXT("CIM_CurveBreak"), CIM_CurveBreak, 3},
        {TEXT("InterpCurvePointTwoVectors"), TEXT("InterpMode"), CurveMode, CIM_CurveBreak, TEXT("CIM_CurveBreak"), TEXT("CIM_Constant"), CIM_Constant, 3},
        {TEXT("InterpCurvePointLinearColor"), TEXT("InterpMode"), CurveMode, CIM_CurveAutoClamped, TEXT("CIM_CurveAutoClamped"), TEXT("CIM_CurveUser"), CIM_CurveUser, 3},
        {TEXT("FloatRangeBound"), TEXT("Type"), BoundType, uint8(ERangeBoundTypes::Open), TEXT("Open"), TEXT("Inclusive"), uint8(ERangeBoundTypes::Inclusive), 2},
        {TEXT("Int32RangeBound"), TEXT("Type"), BoundType, uint8(ERangeBoundTypes::Exclusive), TEXT("Exclusive"), TEXT("ERangeBoundTypes::Open"), uint8(ERangeBoundTypes::Open), 2},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Utf8(FString(Case.Struct) + TEXT(".") + Case.Member));
        UScriptStruct* Struct = GetCoreStruct(Case.Struct);
        ASSERT_NE(Struct, nullptr);
        UByteProperty* Member = nullptr;
        // Finds the member by name; Cast yields null if the field is not a byte property, which
        // the assertion then catches.
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
        {
            if (Field->GetName() == FString(Case.Member))
            {
                Member = Cast<UByteProperty>(Field);
            }
        }
        ASSERT_NE(Member, nullptr);
        // The enumeration is compared by pointer identity.
        EXPECT_EQ(Member->Enum, Case.Enum);

        uint8 Value = Case.Value;
        FString Text;
        // Export writes the enumerator name, not its number.
        Member->ExportTextItem(Text, &Value, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(Utf8(Text), Utf8(Case.Text));

        // ImportText returns the position after the parsed text, or null on failure, and the text
        // must be consumed up to its terminator.
        const TCHAR* End = Member->ImportText(Case.Imported, &Value, 0, nullptr);
        ASSERT_NE(End, nullptr);
        EXPECT_EQ(*End, TCHAR(0));
        EXPECT_EQ(Value, Case.ImportedValue);

        // The 64-bit capacity is more than the two or three bits a value uses.
        FBitWriter Writer(64);
        ASSERT_TRUE(Member->NetSerializeValue(Writer, nullptr, &Value));
        EXPECT_EQ(Writer.GetNumBits(), Case.NetBits);
        // The reader covers exactly the bits written, so any extra read would overrun.
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        // 0xFF ensures the read must overwrite the byte.
        uint8 Received = 0xFF;
        ASSERT_TRUE(Member->NetSerializeValue(Reader, nullptr, &Received));
        // Value now holds the imported value, so that is what the round trip must return.
        EXPECT_EQ(Received, Case.ImportedValue);
    }
}
