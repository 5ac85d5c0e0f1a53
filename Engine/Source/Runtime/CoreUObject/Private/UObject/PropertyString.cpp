// UNameProperty and UStrProperty, and the string form of text export and import shared with
// UTextProperty.
#include "UObject/PropertyString.h"

#include "Misc/CharStringOps.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <new>
#include <utility>

VT_IMPLEMENT_INTRINSIC_CLASS(UNameProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UStrProperty, UField, )

namespace
{
// Creator for EPropertyKind::Name, reached through the registrant below. The declared type is
// ignored because a name value has one fixed layout, and the new property is public and owned by
// Outer.
UProperty* CreateNameProperty(UObject* Outer, FName Name, const FPropertyType&, int32 Offset, uint64 Flags)
{
    return new (Outer, Name, RF_Public) UNameProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags);
}

UProperty* CreateStrProperty(UObject* Outer, FName Name, const FPropertyType&, int32 Offset, uint64 Flags)
{
    return new (Outer, Name, RF_Public) UStrProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags);
}

// These objects live at namespace scope, so they are constructed during static initialization and
// pair each kind with its creator.
FPropertyCreatorRegistrant GNamePropertyCreator(EPropertyKind::Name, &CreateNameProperty);
FPropertyCreatorRegistrant GStrPropertyCreator(EPropertyKind::Str, &CreateStrProperty);

// Escapes backslash, line feed, carriage return, tab and both quotes. A tab is written as the
// two-digit code form, the one form of it that the token reader turns back into a tab.
void AppendEscaped(FString& Out, const FString& Value)
{
    // Each character is checked once. For example, the three characters a, tab and " become
    // a\09\", six characters out.
    for (int32 Index = 0; Index < Value.Len(); ++Index)
    {
        const TCHAR Char = Value[Index];
        switch (Char)
        {
        case '\\': Out += TEXT("\\\\"); break;
        case '\n': Out += TEXT("\\n"); break;
        case '\r': Out += TEXT("\\r"); break;
        case '\t': Out += TEXT("\\09"); break;
        case '\'': Out += TEXT("\\'"); break;
        case '"': Out += TEXT("\\\""); break;
        // Every other character, including other control characters, is copied as it is.
        default: Out.AppendChar(Char); break;
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------------------
// String form

void PropertyStringForm::Export(FString& ValueStr, const FString& Value, uint32 PortFlags)
{
    // Without PORT_Quoted the value is appended raw, with no quotes and no escaping, even when it
    // is empty.
    if ((PortFlags & PORT_Quoted) == 0)
    {
        ValueStr += Value;
        return;
    }
    // In quoted form an empty value writes nothing at all, not a pair of quotes.
    if (Value.IsEmpty())
    {
        return;
    }
    // Example: the value He said "hi" is written as "He said \"hi\"", with the outer quotes added
    // here.
    ValueStr.AppendChar('"');
    AppendEscaped(ValueStr, Value);
    ValueStr.AppendChar('"');
}

const TCHAR* PropertyStringForm::Import(const TCHAR* Buffer, FString& Out, uint32 PortFlags, FOutputDevice* ErrorText)
{
    // A null buffer yields null, the same result the callers treat as failure.
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    // Unquoted import takes the whole rest of the buffer as the value and returns a pointer to its
    // terminating zero, so nothing after it is left for the caller.
    if ((PortFlags & PORT_Quoted) == 0)
    {
        Out = FString(Buffer);
        return Buffer + FCharStringOps::Strlen(Buffer);
    }
    // Quoted import must start exactly at the opening quote, because leading whitespace is not
    // skipped here.
    if (*Buffer != '"')
    {
        if (ErrorText != nullptr)
        {
            ErrorText->Logf(TEXT("Missing opening '\"' in string property value: %s"), Buffer);
        }
        return nullptr;
    }
    FString Token;
    // Strings pass false to ReadToken here, while UNameProperty::ImportText passes true.
    const TCHAR* End = ReadToken(Buffer, Token, false);
    if (End == nullptr)
    {
        return nullptr;
    }
    // The accepted text must end right after a closing quote. An empty read, or a token that
    // stopped anywhere else, is rejected and logged.
    if (End == Buffer || End[-1] != '"')
    {
        if (ErrorText != nullptr)
        {
            ErrorText->Logf(TEXT("Missing terminating '\"' in string property value: %s"), Buffer);
        }
        return nullptr;
    }
    // Out is written only on success, so a failed import leaves it unchanged.
    Out = std::move(Token);
    return End;
}

// ---------------------------------------------------------------------------------------
// UNameProperty

UNameProperty::UNameProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    // Both constructors and LinkValueLayout set ElementSize to sizeof(FName), so the layout does
    // not depend on which path created the property.
    ElementSize = int32(sizeof(FName));
}

UNameProperty::UNameProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
{
    ElementSize = int32(sizeof(FName));
}

FString UNameProperty::GetCPPType(FString*, uint32) const
{
    return FString(TEXT("FName"));
}

FString UNameProperty::GetCPPTypeForwardDeclaration() const
{
    return FString();
}

void UNameProperty::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(FName));
    // Names are marked plain data, zero-constructible and needing no destructor, which matches the
    // empty DestroyValueOfKind below.
    SetPropertyFlags(CPF_IsPlainOldData | CPF_ZeroConstructor | CPF_NoDestructor);
}

bool UNameProperty::Identical(const void* A, const void* B, uint32) const
{
    const FName& ValueA = *static_cast<const FName*>(A);
    // Without a second value, the name counts as identical only when it is None, so None plays the
    // role of the default.
    return B != nullptr ? ValueA == *static_cast<const FName*>(B) : ValueA.IsNone();
}

void UNameProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    Ar << *static_cast<FName*>(Value);
}

void UNameProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*,
                                   uint32 PortFlags, UObject*) const
{
    const FName& Value = *static_cast<const FName*>(PropertyValue);
    // Unquoted export writes the bare name text. Quoted export wraps it in quotes without escaping
    // and writes nothing for None.
    if ((PortFlags & PORT_Quoted) == 0)
    {
        ValueStr += Value.ToString();
        return;
    }
    if (Value.IsNone())
    {
        return;
    }
    ValueStr.AppendChar('"');
    ValueStr += Value.ToString();
    ValueStr.AppendChar('"');
}

const TCHAR* UNameProperty::ImportText(const TCHAR* Buffer, void* Data, uint32, UObject*, FOutputDevice*) const
{
    FString Token;
    // Name import ignores the port flags and passes true to ReadToken. On success the token text
    // is added as a name and stored; on failure Data is left unchanged.
    const TCHAR* End = ReadToken(Buffer, Token, true);
    if (End == nullptr)
    {
        return nullptr;
    }
    *static_cast<FName*>(Data) = FName(*Token, ENameFindMode::Add);
    return End;
}

void UNameProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    FName* DestValues = static_cast<FName*>(Dest);
    const FName* SrcValues = static_cast<const FName*>(Src);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Copies Count elements by assignment, so Dest must already hold constructed names.
        DestValues[Index] = SrcValues[Index];
    }
}

// Only the first element is reset to the default name, unlike InitValueOfKind, which builds all
// ArrayDim elements.
void UNameProperty::ClearValueOfKind(void* Data) const
{
    *static_cast<FName*>(Data) = FName();
}

void UNameProperty::DestroyValueOfKind(void*) const
{
}

void UNameProperty::InitValueOfKind(void* Data) const
{
    FName* Values = static_cast<FName*>(Data);
    // Placement-new builds ArrayDim default names in raw memory, so Data must point at storage for
    // that many.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<void*>(Values + Index)) FName();
    }
}

int32 UNameProperty::GetValueAlignment() const
{
    return int32(alignof(FName));
}

// ---------------------------------------------------------------------------------------
// UStrProperty

UStrProperty::UStrProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    ElementSize = int32(sizeof(FString));
}

UStrProperty::UStrProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
{
    ElementSize = int32(sizeof(FString));
}

bool UStrProperty::PassesArgumentByReference() const
{
    // Reports that string arguments are passed by reference.
    return true;
}

FString UStrProperty::GetCPPType(FString*, uint32) const
{
    return FString(TEXT("FString"));
}

FString UStrProperty::GetCPPTypeForwardDeclaration() const
{
    return FString();
}

void UStrProperty::LinkValueLayout(FArchive&)
{
    // Unlike names, strings drop the plain-data and no-destructor flags, matching the real
    // destructor calls in DestroyValueOfKind below.
    ElementSize = int32(sizeof(FString));
    // An all-zero string is a valid empty string, but it owns memory.
    ClearPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor);
    SetPropertyFlags(CPF_ZeroConstructor);
}

bool UStrProperty::Identical(const void* A, const void* B, uint32) const
{
    const FString& ValueA = *static_cast<const FString*>(A);
    // With no second value, only an empty string is identical.
    if (B == nullptr)
    {
        return ValueA.IsEmpty();
    }
    // The comparison ignores case: "Abc" and "abc" count as identical here, though they remain
    // different strings.
    return FCharStringOps::Stricmp(*ValueA, **static_cast<const FString*>(B)) == 0;
}

void UStrProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    Ar << *static_cast<FString*>(Value);
}

void UStrProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*,
                                  uint32 PortFlags, UObject*) const
{
    // Text export goes through the shared string form, so quoted strings are escaped, unlike
    // quoted names.
    PropertyStringForm::Export(ValueStr, *static_cast<const FString*>(PropertyValue), PortFlags);
}

const TCHAR* UStrProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject*,
                                      FOutputDevice* ErrorText) const
{
    FString Value;
    // The import goes into a local first and is moved into Data only on success, leaving the
    // stored string untouched on any failure.
    const TCHAR* End = PropertyStringForm::Import(Buffer, Value, PortFlags, ErrorText);
    if (End != nullptr)
    {
        *static_cast<FString*>(Data) = std::move(Value);
    }
    return End;
}

void UStrProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    FString* DestValues = static_cast<FString*>(Dest);
    const FString* SrcValues = static_cast<const FString*>(Src);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        DestValues[Index] = SrcValues[Index];
    }
}

void UStrProperty::ClearValueOfKind(void* Data) const
{
    // Empties only the first element, and Data must hold a constructed string.
    static_cast<FString*>(Data)->Empty();
}

void UStrProperty::DestroyValueOfKind(void* Data) const
{
    // Runs the destructor on each of the ArrayDim strings, leaving raw memory that InitValueOfKind
    // can rebuild.
    FString* Values = static_cast<FString*>(Data);
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        Values[Index].~FString();
    }
}

void UStrProperty::InitValueOfKind(void* Data) const
{
    FString* Values = static_cast<FString*>(Data);
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<void*>(Values + Index)) FString();
    }
}

int32 UStrProperty::GetValueAlignment() const
{
    // This is the string type's own alignment, paired with ElementSize set to sizeof(FString).
    return int32(alignof(FString));
}
