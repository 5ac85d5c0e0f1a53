// The boolean kind. A value is one byte of its element (MaskByteIndex) tested with TestMask;
// true writes SetMask after clearing TestMask, so a bitfield bool leaves the other bits of
// its field alone. A native bool tests the whole byte (TestMask 0xFF) and writes 1.
#include "UObject/PropertyNumeric.h"

#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"
#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

// Registers UBoolProperty as an intrinsic class whose parent is UField.
VT_IMPLEMENT_INTRINSIC_CLASS(UBoolProperty, UField, )

namespace
{
// Builds the property for a declared member. It passes mask 0 with the native flag, so
// ConfigureBoolStorage gives SetMask 1 and TestMask 0xFF over the whole element size from Type.
UProperty* CreateBoolProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset, uint64 Flags)
{
    // Declared members are native bools (bit-fields cannot be declared).
    return new (Outer, Name, RF_Public)
        UBoolProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags, 0u, Type.ElementSize, true);
}

// Static registrant that links EPropertyKind::Bool to CreateBoolProperty, so a property creator
// can build bool properties for that kind.
FPropertyCreatorRegistrant GRegisterBool(EPropertyKind::Bool, &CreateBoolProperty);

// Whether Token equals the source text or the localized text of ("Core", Key), ignoring case.
bool MatchesWord(const FString& Token, const TCHAR* Plain, const TCHAR* LocalizedKey)
{
    if (FCharStringOps::Stricmp(*Token, Plain) == 0)
    {
        return true;
    }
    // LocalizedKey serves as both the lookup key and the source string in the "Core" namespace.
    // Without a translation, the second test matches the same word as the first.
    const FText Localized = FText::CreateLocalizedText(LocalizedKey, TEXT("Core"), LocalizedKey);
    return FCharStringOps::Stricmp(*Token, *Localized.ToString()) == 0;
}
} // namespace

UBoolProperty::UBoolProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    // Sets up a one-byte bitfield on bit 0. Mask 1 gives MaskByteIndex 0 and SetMask = TestMask =
    // 1.
    ConfigureBoolStorage(1, false, 1);
}

UBoolProperty::UBoolProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                             uint64 InFlags, uint32 InBitMask, uint32 InSize, bool bIsNativeBool)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
{
    // The size is cut to uint8, so only sizes up to 255 survive.
    ConfigureBoolStorage(uint8(InSize), bIsNativeBool, InBitMask);
}

void UBoolProperty::ConfigureBoolStorage(uint8 Size, bool bIsNativeBool, uint32 BitMask)
{
    if (bIsNativeBool)
    {
        // A native bool is a plain byte that is zero when false, so it can be copied and
        // zero-filled directly. A bitfield shares its byte with other fields, so those flags are
        // removed for it.
        SetPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor);
    }
    else
    {
        ClearPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor);
    }
    // No flag combination here needs destruction, so CPF_NoDestructor is set either way.
    SetPropertyFlags(CPF_NoDestructor);
    ElementSize = Size;
    FieldSize = Size;
    MaskByteIndex = 0;
    // A zero mask falls back to bit 0.
    const uint32 Mask = BitMask != 0 ? BitMask : 1u;
    if (bIsNativeBool)
    {
        SetMask = 1;
        TestMask = 0xFF;
        return;
    }
    // The first non-zero byte of the mask, from the lowest; a mask of only four bytes ends
    // there even for a field of eight.
    SetMask = 0;
    // Example: BitMask 0x400 with Size 4 has byte 0 equal to 0x00 and byte 1 equal to 0x04. The
    // loop stops at MaskByteIndex 1 with SetMask 0x04.
    for (; MaskByteIndex < Size; ++MaskByteIndex)
    {
        SetMask = MaskByteIndex < 4 ? uint8(Mask >> (8 * MaskByteIndex)) : 0;
        if (SetMask != 0)
        {
            break;
        }
    }
    TestMask = SetMask;
}

void UBoolProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    uint8 BoolSize = uint8(ElementSize);
    Ar << BoolSize;
    uint8 NativeBool = 0;
    // The native flag is written as 1 only for a native bool being saved that is neither a class
    // default object nor pending kill. Every other case stores 0.
    if (Ar.IsSaving() && IsNativeBool() && !HasAnyFlags(RF_ClassDefaultObject) && !IsPendingKill())
    {
        NativeBool = 1;
    }
    Ar << NativeBool;
    if (Ar.IsLoading() && !IsPendingKill())
    {
        // Loading passes mask 0, so a loaded bitfield always lands on bit 0 of byte 0.
        ConfigureBoolStorage(BoolSize, NativeBool != 0, 0);
    }
}

FString UBoolProperty::GetTypeMacroWord(FString&) const
{
    if (IsNativeBool())
    {
        return FString(TEXT("UBOOL"));
    }
    switch (ElementSize)
    {
    case 1: return FString(TEXT("UBOOL8"));
    case 2: return FString(TEXT("UBOOL16"));
    case 4: return FString(TEXT("UBOOL32"));
    case 8: return FString(TEXT("UBOOL64"));
    default:
        VT_FATAL_ERROR(TEXT("Unsupported UBoolProperty %s size %d."), *GetName(), ElementSize);
    }
}

FString UBoolProperty::GetCPPType(FString*, uint32 CPPExportFlags) const
{
    const uint32 ArgumentImplementation = TYPETEXT_Argument | TYPETEXT_Implementation;
    // With both the argument and implementation flags set, even a bitfield reports as "bool".
    if (IsNativeBool() || (CPPExportFlags & ArgumentImplementation) == ArgumentImplementation)
    {
        return FString(TEXT("bool"));
    }
    switch (ElementSize)
    {
    case 1: return FString(TEXT("uint8"));
    case 2: return FString(TEXT("uint16"));
    case 4: return FString(TEXT("uint32"));
    case 8: return FString(TEXT("uint64"));
    default:
        VT_FATAL_ERROR(TEXT("Unsupported UBoolProperty %s size %d."), *GetName(), ElementSize);
    }
}

FString UBoolProperty::GetCPPTypeForwardDeclaration() const
{
    // The types returned by GetCPPType are built in, so no forward declaration text is needed.
    return FString();
}

void UBoolProperty::LinkValueLayout(FArchive&)
{
    // ElementSize is taken back from FieldSize, and the flags are set again the same way
    // ConfigureBoolStorage sets them.
    ElementSize = FieldSize;
    if (IsNativeBool())
    {
        SetPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor | CPF_NoDestructor);
    }
    else
    {
        ClearPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor);
        SetPropertyFlags(CPF_NoDestructor);
    }
}

bool UBoolProperty::Identical(const void* A, const void* B, uint32) const
{
    const uint8 ByteA = static_cast<const uint8*>(A)[MaskByteIndex];
    // A null B reads as an all-clear byte, so A matches it only when its tested bits are all zero.
    const uint8 ByteB = B ? static_cast<const uint8*>(B)[MaskByteIndex] : 0;
    return ((ByteA ^ ByteB) & TestMask) == 0;
}

void UBoolProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    // Saving and loading share one path: the byte carries the value both ways.
    uint8 Byte = Ar.IsLoading() ? 0 : (GetPropertyValue(Value) ? 1 : 0);
    // A normalized 0 or 1 byte goes to the archive, not the raw field byte. On load, any non-zero
    // byte reads as true.
    Ar.Serialize(&Byte, 1);
    SetPropertyValue(Value, Byte != 0);
}

bool UBoolProperty::NetSerializeValue(FArchive& Ar, UPackageMap*, void* Data, TArray<uint8>*) const
{
    uint8 Bit = Ar.IsLoading() ? 0 : (GetPropertyValue(Data) ? 1 : 0);
    // Only a single bit goes over the network.
    Ar.SerializeBits(&Bit, 1);
    SetPropertyValue(Data, Bit != 0);
    return true;
}

void UBoolProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, uint32,
                                   UObject*) const
{
    ValueStr += GetPropertyValue(PropertyValue) ? TEXT("True") : TEXT("False");
}

const TCHAR* UBoolProperty::ImportText(const TCHAR* Buffer, void* Data, uint32, UObject*, FOutputDevice*) const
{
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    FString Token;
    const TCHAR* After = ReadToken(Buffer, Token, false);
    if (After == nullptr)
    {
        return nullptr;
    }
    // "1" and "0" must match exactly, while the words are compared ignoring case. An unrecognized
    // token returns nullptr and leaves Data untouched.
    if (Token == TEXT("1") || MatchesWord(Token, TEXT("True"), TEXT("True")) || MatchesWord(Token, TEXT("Yes"), TEXT("Yes")))
    {
        SetPropertyValue(Data, true);
        return After;
    }
    if (Token == TEXT("0") || MatchesWord(Token, TEXT("False"), TEXT("False")) || MatchesWord(Token, TEXT("No"), TEXT("No")))
    {
        SetPropertyValue(Data, false);
        return After;
    }
    return nullptr;
}

void UBoolProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        uint8& To = static_cast<uint8*>(Dest)[Index * ElementSize + MaskByteIndex];
        const uint8 From = static_cast<const uint8*>(Src)[Index * ElementSize + MaskByteIndex];
        // Only the tested bits of each element are copied. The other bits in the destination byte,
        // such as neighbouring bitfields, stay as they were.
        To = uint8((To & ~TestMask) | (From & TestMask));
    }
}

void UBoolProperty::ClearValueOfKind(void* Data) const
{
    // Clears the tested bits of the first element only.
    static_cast<uint8*>(Data)[MaskByteIndex] &= uint8(~TestMask);
}

void UBoolProperty::InitValueOfKind(void* Data) const
{
    // Treats an ArrayDim of zero or less as one element and clears the tested bits of each element
    // in turn.
    for (int32 Index = 0; Index < (ArrayDim > 0 ? ArrayDim : 1); ++Index)
    {
        static_cast<uint8*>(Data)[Index * ElementSize + MaskByteIndex] &= uint8(~TestMask);
    }
}

int32 UBoolProperty::GetValueAlignment() const
{
    // Alignment equals the element size, so a uint32 bitfield aligns to 4. Only sizes 1, 2, 4 and
    // 8 are accepted.
    switch (ElementSize)
    {
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    case 8: return 8;
    default:
        VT_FATAL_ERROR(TEXT("Unsupported UBoolProperty %s size %d."), *GetName(), ElementSize);
    }
}
