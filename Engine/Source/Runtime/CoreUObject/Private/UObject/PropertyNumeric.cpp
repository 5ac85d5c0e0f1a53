// The numeric kinds and the byte kind: one template body per value type, instantiated for
// the ten types, plus the byte kind's enumeration forms of text, storage and network bits.
//
// Conversions between the kinds follow the standard arithmetic conversions (integer
// truncation to the kind's width, truncation toward zero from floating point). A floating
// value outside the 64-bit range would make that conversion undefined, so it is clamped to
// the 64-bit range first (NaN becomes 0).
#include "UObject/PropertyNumeric.h"

#include "HAL/Memory.h"
#include "Misc/CharStringOps.h"
#include "Serialization/Archive.h"
#include "UObject/Enum.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <limits>
#include <type_traits>

VT_IMPLEMENT_INTRINSIC_CLASS(UInt8Property, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UInt16Property, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UIntProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UInt64Property, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UUInt16Property, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UUInt32Property, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UUInt64Property, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UFloatProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UDoubleProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UByteProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UByteProperty, Enum), FName(TEXT("Enum")));)

namespace
{
// Added to every declared numeric property so values can be zeroed and copied as raw memory with
// no constructor or destructor.
constexpr uint64 PlainValueFlags = CPF_IsPlainOldData | CPF_ZeroConstructor | CPF_NoDestructor;

FORCEINLINE bool IsHexDigitChar(TCHAR Char)
{
    return FCharStringOps::IsDigit(Char) || (Char >= 'a' && Char <= 'f') || (Char >= 'A' && Char <= 'F');
}

FORCEINLINE bool StartsWithHexPrefix(const TCHAR* Text)
{
    // Text[1] is read only when Text[0] is '0', so a one-character string stops at its terminator.
    return Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
}

// Truncation toward zero into the signed 64-bit range.
int64 DoubleToInt64(double Value)
{
    if (std::isnan(Value))
    {
        return 0;
    }
    // 9223372036854775808.0 is 2^63, exactly representable as a double. Example: 1e19 gives the
    // int64 maximum, and -3.7 gives -3.
    if (Value <= -9223372036854775808.0)
    {
        return std::numeric_limits<int64>::min();
    }
    if (Value >= 9223372036854775808.0)
    {
        return std::numeric_limits<int64>::max();
    }
    return int64(Value);
}

// Truncation toward zero into the unsigned 64-bit range; negative values wrap as the
// signed conversion does.
uint64 DoubleToUInt64(double Value)
{
    // Values from 2^63 upward take the direct unsigned conversion, and values at or above 2^64
    // give the maximum. Example: -1.0 becomes int64 -1 and then wraps to 18446744073709551615.
    if (!std::isnan(Value) && Value >= 9223372036854775808.0)
    {
        return Value >= 18446744073709551616.0 ? std::numeric_limits<uint64>::max() : uint64(Value);
    }
    return uint64(DoubleToInt64(Value));
}

template <class T>
T ConvertFromDouble(double Value)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        return T(Value);
    }
    else if constexpr (std::is_same_v<T, uint64>)
    {
        return DoubleToUInt64(Value);
    }
    else
    {
        // Narrower integer kinds go through int64 and are then truncated. Example: 300.5 into int8
        // gives 300 and then 44.
        return T(DoubleToInt64(Value));
    }
}

template <class T>
constexpr const TCHAR* NumericTypeText()
{
    if constexpr (std::is_same_v<T, int8>) return TEXT("int8");
    else if constexpr (std::is_same_v<T, int16>) return TEXT("int16");
    else if constexpr (std::is_same_v<T, int32>) return TEXT("int32");
    else if constexpr (std::is_same_v<T, int64>) return TEXT("int64");
    else if constexpr (std::is_same_v<T, uint8>) return TEXT("uint8");
    else if constexpr (std::is_same_v<T, uint16>) return TEXT("uint16");
    else if constexpr (std::is_same_v<T, uint32>) return TEXT("uint32");
    else if constexpr (std::is_same_v<T, uint64>) return TEXT("uint64");
    else if constexpr (std::is_same_v<T, float>) return TEXT("float");
    else return TEXT("double");
}

// The numeric text scanner shared by every numeric kind: returns the position after the
// number, or null when nothing was consumed. Stores nothing.
const TCHAR* ScanNumericText(const TCHAR* Buffer, bool bIntegerKind)
{
    const TCHAR* Start = Buffer;
    // Integer kinds accept either "0x" followed by hex digits, or any run of signs followed by
    // decimal digits. A bare "0x" still counts as consumed.
    if (bIntegerKind)
    {
        if (StartsWithHexPrefix(Buffer))
        {
            Buffer += 2;
            while (IsHexDigitChar(*Buffer))
            {
                ++Buffer;
            }
        }
        else
        {
            while (*Buffer == '+' || *Buffer == '-')
            {
                ++Buffer;
            }
            while (FCharStringOps::IsDigit(*Buffer))
            {
                ++Buffer;
            }
        }
    }
    else
    {
        // Floating kinds accept any mix of signs, dots and digits plus one trailing f. There is no
        // exponent, so "1e5" stops at the 'e'; "1.5f" consumes 4 characters.
        while (*Buffer == '+' || *Buffer == '-' || *Buffer == '.' || FCharStringOps::IsDigit(*Buffer))
        {
            ++Buffer;
        }
        if (Buffer != Start && (*Buffer == 'f' || *Buffer == 'F'))
        {
            ++Buffer;
        }
    }
    return Buffer == Start ? nullptr : Buffer;
}

// Placement of a property object made by declaration code: public, named after the member.
template <class TProperty, class... TArgs>
TProperty* NewDeclaredProperty(UObject* Outer, FName Name, TArgs... Args)
{
    // The property object is placed in Outer under the member's name, built with a default
    // initializer.
    return new (Outer, Name, RF_Public) TProperty(FObjectInitializer(), EC_CppProperty, Args...);
}

template <class TProperty>
UProperty* CreateNumericProperty(UObject* Outer, FName Name, const FPropertyType&, int32 Offset, uint64 Flags)
{
    return NewDeclaredProperty<TProperty>(Outer, Name, Offset, Flags);
}

UProperty* CreateByteProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset, uint64 Flags)
{
    // A declared enumeration that has no reflected enum object yet leaves a plain byte.
    UEnum* Enum = Type.EnumName ? FindObject<UEnum>(ANY_PACKAGE, Type.EnumName, true) : nullptr;
    return NewDeclaredProperty<UByteProperty>(Outer, Name, Offset, Flags, Enum);
}

// Each static registrant maps a property kind to its creator before any declaration code runs; the
// byte kind gets the enum-aware creator.
FPropertyCreatorRegistrant GRegisterInt8(EPropertyKind::Int8, &CreateNumericProperty<UInt8Property>);
FPropertyCreatorRegistrant GRegisterInt16(EPropertyKind::Int16, &CreateNumericProperty<UInt16Property>);
FPropertyCreatorRegistrant GRegisterInt(EPropertyKind::Int, &CreateNumericProperty<UIntProperty>);
FPropertyCreatorRegistrant GRegisterInt64(EPropertyKind::Int64, &CreateNumericProperty<UInt64Property>);
FPropertyCreatorRegistrant GRegisterUInt16(EPropertyKind::UInt16, &CreateNumericProperty<UUInt16Property>);
FPropertyCreatorRegistrant GRegisterUInt32(EPropertyKind::UInt32, &CreateNumericProperty<UUInt32Property>);
FPropertyCreatorRegistrant GRegisterUInt64(EPropertyKind::UInt64, &CreateNumericProperty<UUInt64Property>);
FPropertyCreatorRegistrant GRegisterFloat(EPropertyKind::Float, &CreateNumericProperty<UFloatProperty>);
FPropertyCreatorRegistrant GRegisterDouble(EPropertyKind::Double, &CreateNumericProperty<UDoubleProperty>);
FPropertyCreatorRegistrant GRegisterByte(EPropertyKind::Byte, &CreateByteProperty);
} // namespace

// ---------------------------------------------------------------------------------------
// TNumericPropertyBase

template <class T>
TNumericPropertyBase<T>::TNumericPropertyBase(const FObjectInitializer& ObjectInitializer)
    : UNumericProperty(ObjectInitializer)
{
    ElementSize = int32(sizeof(T));
}

template <class T>
TNumericPropertyBase<T>::TNumericPropertyBase(const FObjectInitializer& ObjectInitializer, ECppProperty,
                                              int32 InOffset, uint64 InFlags)
    : UNumericProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags | PlainValueFlags)
{
    // The declaring constructor also adds PlainValueFlags; the loading constructor leaves them to
    // LinkValueLayout.
    ElementSize = int32(sizeof(T));
}

template <class T>
FString TNumericPropertyBase<T>::GetCPPType(FString*, uint32) const
{
    return FString(NumericTypeText<T>());
}

template <class T>
FString TNumericPropertyBase<T>::GetCPPTypeForwardDeclaration() const
{
    return FString();
}

template <class T>
void TNumericPropertyBase<T>::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(T));
    // Re-applies size and plain-data flags for properties that were loaded rather than declared.
    SetPropertyFlags(PlainValueFlags);
}

template <class T>
bool TNumericPropertyBase<T>::Identical(const void* A, const void* B, uint32) const
{
    // Plain == comparison, so a floating NaN is never identical, even to itself.
    return GetPropertyValue(A) == GetPropertyValue(B);
}

template <class T>
void TNumericPropertyBase<T>::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    Ar << *static_cast<T*>(Value);
}

template <class T>
void TNumericPropertyBase<T>::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*,
                                             uint32, UObject*) const
{
    ValueStr += GetValueAsText(PropertyValue);
}

template <class T>
const TCHAR* TNumericPropertyBase<T>::ImportText(const TCHAR* Buffer, void* Data, uint32, UObject*,
                                                 FOutputDevice*) const
{
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    if constexpr (std::is_integral_v<T>)
    {
        // Integer kinds accept an enumerator name from any enumeration when the text starts with a
        // letter, and return the position ParseValueToken leaves. Floating kinds skip this step.
        if (FCharStringOps::IsAlpha(*Buffer))
        {
            // An enumerator name from any enumeration.
            const TCHAR* Cursor = Buffer;
            const int32 EnumValue = UEnum::ParseValueToken(Cursor);
            if (EnumValue == INDEX_NONE)
            {
                return nullptr;
            }
            SetValueFromInteger(Data, int64(EnumValue));
            return Cursor;
        }
    }
    // The scanner only finds the returned end; SetValueFromText then parses the same text again
    // from its start.
    const TCHAR* End = ScanNumericText(Buffer, std::is_integral_v<T>);
    if (End == nullptr)
    {
        return nullptr;
    }
    SetValueFromText(Data, Buffer);
    return End;
}

template <class T>
void TNumericPropertyBase<T>::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    if (Dest != Src && Count > 0)
    {
        // Memmove handles overlapping source and destination ranges of Count elements.
        FMemory::Memmove(Dest, Src, SIZE_T(Count) * sizeof(T));
    }
}

template <class T>
void TNumericPropertyBase<T>::ClearValueOfKind(void* Data) const
{
    SetPropertyValue(Data, T());
}

template <class T>
void TNumericPropertyBase<T>::InitValueOfKind(void* Data) const
{
    // An ArrayDim of 0 is treated as 1.
    FMemory::Memzero(Data, SIZE_T(ArrayDim > 0 ? ArrayDim : 1) * sizeof(T));
}

template <class T>
int32 TNumericPropertyBase<T>::GetValueAlignment() const
{
    // The natural alignment of a 64-bit build, so laid-out members sit where the compiler
    // puts the same members of a native type.
    return int32(alignof(T));
}

template <class T>
bool TNumericPropertyBase<T>::IsFloatKind() const
{
    return std::is_floating_point_v<T>;
}

template <class T>
bool TNumericPropertyBase<T>::IsIntegerKind() const
{
    return std::is_integral_v<T>;
}

template <class T>
void TNumericPropertyBase<T>::SetValueFromInteger(void* Data, int64 Value) const
{
    // Narrower kinds wrap. Example: 256 into uint8 gives 0.
    SetPropertyValue(Data, T(Value));
}

template <class T>
void TNumericPropertyBase<T>::SetValueFromInteger(void* Data, uint64 Value) const
{
    SetPropertyValue(Data, T(Value));
}

template <class T>
void TNumericPropertyBase<T>::SetValueFromDouble(void* Data, double Value) const
{
    SetPropertyValue(Data, ConvertFromDouble<T>(Value));
}

template <class T>
void TNumericPropertyBase<T>::SetValueFromText(void* Data, const TCHAR* Value) const
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // Parsed as a double, then narrowed for float.
        SetPropertyValue(Data, T(FCharStringOps::Atod(Value)));
    }
    else if constexpr (std::is_same_v<T, uint64>)
    {
        // Automatic base: hexadecimal after "0x", octal after a leading 0, else decimal.
        SetPropertyValue(Data, FCharStringOps::Strtoui64(Value, nullptr, 0));
    }
    else if (StartsWithHexPrefix(Value))
    {
        // The hex digits are read unsigned and then truncated. Example: "0xFFFFFFFF" into int32
        // gives -1 by modular conversion.
        SetPropertyValue(Data, T(FCharStringOps::Strtoui64(Value + 2, nullptr, 16)));
    }
    else
    {
        // Read in 64 bits, then truncated to the kind, so that every value the kind exports
        // (4294967295 in a uint32 included) reads back unchanged.
        SetPropertyValue(Data, T(FCharStringOps::Strtoi64(Value, nullptr, 10)));
    }
}

template <class T>
int64 TNumericPropertyBase<T>::GetValueAsInt64(const void* Data) const
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // Floating values are clamped and truncated toward zero, as in DoubleToInt64.
        return DoubleToInt64(double(GetPropertyValue(Data)));
    }
    else
    {
        return int64(GetPropertyValue(Data));
    }
}

template <class T>
uint64 TNumericPropertyBase<T>::GetValueAsUInt64(const void* Data) const
{
    if constexpr (std::is_floating_point_v<T>)
    {
        return DoubleToUInt64(double(GetPropertyValue(Data)));
    }
    else
    {
        return uint64(GetPropertyValue(Data));
    }
}

template <class T>
double TNumericPropertyBase<T>::GetValueAsDouble(const void* Data) const
{
    return double(GetPropertyValue(Data));
}

template <class T>
FString TNumericPropertyBase<T>::GetValueAsText(const void* Data) const
{
    const T Value = GetPropertyValue(Data);
    if constexpr (std::is_floating_point_v<T>)
    {
        // %f prints six decimals: 1.5 becomes "1.500000", and 1e-7 becomes "0.000000".
        return FString::Printf(TEXT("%f"), double(Value));
    }
    else if constexpr (std::is_same_v<T, int64>)
    {
        return FString::Printf(TEXT("%lld"), (long long)Value);
    }
    else if constexpr (std::is_same_v<T, uint64>)
    {
        return FString::Printf(TEXT("%llu"), (unsigned long long)Value);
    }
    else if constexpr (std::is_signed_v<T>)
    {
        // The smaller signed kinds are widened to int32 for printing; the unsigned ones use uint32
        // below.
        return FString::Printf(TEXT("%d"), int32(Value));
    }
    else
    {
        return FString::Printf(TEXT("%u"), uint32(Value));
    }
}

// The template bodies live only in this file, so each of the ten value types is instantiated here
// explicitly.
template class TNumericPropertyBase<int8>;
template class TNumericPropertyBase<int16>;
template class TNumericPropertyBase<int32>;
template class TNumericPropertyBase<int64>;
template class TNumericPropertyBase<uint8>;
template class TNumericPropertyBase<uint16>;
template class TNumericPropertyBase<uint32>;
template class TNumericPropertyBase<uint64>;
template class TNumericPropertyBase<float>;
template class TNumericPropertyBase<double>;

// ---------------------------------------------------------------------------------------
// UByteProperty

UByteProperty::UByteProperty(const FObjectInitializer& ObjectInitializer)
    : TNumericPropertyBase<uint8>(ObjectInitializer)
{
}

UByteProperty::UByteProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                             uint64 InFlags, UEnum* InEnum)
    : TNumericPropertyBase<uint8>(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
    , Enum(InEnum)
{
}

void UByteProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    UObject* EnumObject = Enum;
    // Writes or reads the Enum reference; on load, a non-enum object becomes null through Cast.
    Ar << EnumObject;
    if (Ar.IsLoading())
    {
        Enum = Cast<UEnum>(EnumObject);
    }
    if (Enum != nullptr)
    {
        // The enum is preloaded so its names exist before any value of this property is read.
        Ar.Preload(Enum);
    }
}

FString UByteProperty::GetCPPType(FString*, uint32 CPPExportFlags) const
{
    if (Enum == nullptr)
    {
        return FString(TEXT("uint8"));
    }
    // Prefers the recorded native type text, and falls back to the enum object's name.
    const FString EnumType = Enum->CppType.IsEmpty() ? Enum->GetName() : Enum->CppType;
    const bool bArgument = (CPPExportFlags & TYPETEXT_Argument) != 0;
    // By-value arguments and return values use the bare enum type. Members and out parameters are
    // wrapped, so enum EColor as a member gives "TEnumAsByte<EColor>".
    if (bArgument && (HasAnyPropertyFlags(CPF_ReturnParm) || !HasAnyPropertyFlags(CPF_OutParm)))
    {
        return EnumType;
    }
    return FString::Printf(TEXT("TEnumAsByte<%s>"), *EnumType);
}

void UByteProperty::SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes, const void* Defaults) const
{
    uint8& Byte = *static_cast<uint8*>(Value);
    // Without an enum, or for archives that neither load nor save, the raw byte is written.
    if (Enum == nullptr || (!Ar.IsLoading() && !Ar.IsSaving()))
    {
        Ar << Byte;
        return;
    }
    (void)MaxReadBytes;
    (void)Defaults;
    const int32 Count = Enum->NumEnums();
    if (Ar.IsSaving())
    {
        // Values are saved as entry names, so reordering entries keeps the meaning. Example: with
        // Count 4, bytes 0 to 2 are saved by name, and 3 and above as the default FName.
        FName EntryName = int32(Byte) < Count - 1 ? Enum->NameAtIndex(Byte) : FName();
        Ar << EntryName;
        return;
    }
    FName EntryName;
    Ar << EntryName;
    // Loads the enum's names before the lookup by name.
    if (Enum->HasAnyFlags(RF_NeedLoad))
    {
        Ar.Preload(Enum);
    }
    // A missing name (-1) becomes 255 and so the last entry.
    uint8 Index = uint8(Enum->IndexOfName(EntryName));
    // Example: with Count 4, the 255 from a missing name becomes 3.
    if (int32(Index) > Count)
    {
        Index = uint8(Count - 1);
    }
    Byte = Index;
}

int32 UByteProperty::GetNetBitCount() const
{
    if (Enum == nullptr)
    {
        return 8;
    }
    const int32 Count = Enum->NumEnums();
    int32 Bits = 0;
    // Values 0 to Count - 2 need ceil(log2(Count - 1)) bits.
    while (Count > 2 && (int64(1) << Bits) < int64(Count - 1))
    {
        ++Bits;
    }
    return Bits;
}

bool UByteProperty::NetSerializeValue(FArchive& Ar, UPackageMap*, void* Data, TArray<uint8>*) const
{
    const int32 Bits = GetNetBitCount();
    uint8& Byte = *static_cast<uint8*>(Data);
    if (Ar.IsLoading())
    {
        // Bits are read into a zeroed local, so the bits above Bits are 0 in the stored byte.
        uint8 Received = 0;
        Ar.SerializeBits(&Received, Bits);
        Byte = Received;
    }
    else
    {
        Ar.SerializeBits(&Byte, Bits);
    }
    return true;
}

void UByteProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                   UObject* Parent, uint32 PortFlags, UObject* ExportRootScope) const
{
    // Numeric text is used when there is no enum or when PORT_NumericEnums asks for it.
    if (Enum == nullptr || (PortFlags & PORT_NumericEnums) != 0)
    {
        TNumericPropertyBase<uint8>::ExportTextItem(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags,
                                                    ExportRootScope);
        return;
    }
    const int32 Value = GetPropertyValue(PropertyValue);
    const int32 Count = Enum->NumEnums();
    // Index Count - 1 is written only with PORT_ForCopy. Example: with Count 4, the value 3
    // otherwise gives "(INVALID)", and so do 4 and above.
    if (Value < Count - 1 || (Value < Count && (PortFlags & PORT_ForCopy) != 0))
    {
        ValueStr += Enum->GetEnumName(Value);
    }
    else
    {
        ValueStr += TEXT("(INVALID)");
    }
}

const TCHAR* UByteProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                       FOutputDevice* ErrorText) const
{
    if (Buffer != nullptr && Enum != nullptr && (PortFlags & PORT_NumericEnums) == 0)
    {
        FString Token;
        const TCHAR* After = ReadToken(Buffer, Token, true);
        if (After != nullptr && !Token.IsEmpty())
        {
            // A token that names no entry falls through to the numeric import. That import still
            // tries alphabetic text as an enumerator of any enumeration.
            const int32 Index = Enum->IndexOfName(FName(*Token));
            if (Index != INDEX_NONE)
            {
                SetPropertyValue(Data, uint8(Index));
                return After;
            }
        }
    }
    return TNumericPropertyBase<uint8>::ImportText(Buffer, Data, PortFlags, OwnerObject, ErrorText);
}

int32 UByteProperty::GetValueAlignment() const
{
    return 1;
}

UEnum* UByteProperty::GetByteEnum() const
{
    return Enum;
}
