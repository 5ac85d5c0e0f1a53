// UTextProperty: a property holding an FText.
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyString.h"
#include "UObject/ReflectionTraits.h"

#include <new>
#include <utility>

VT_IMPLEMENT_INTRINSIC_CLASS(UTextProperty, UField, )

namespace
{
// Registered for EPropertyKind::Text at static initialisation; the type description is ignored,
// since a text property needs only its offset and flags.
UProperty* CreateTextProperty(UObject* Outer, FName Name, const FPropertyType&, int32 Offset, uint64 Flags)
{
    return new (Outer, Name, RF_Public) UTextProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags);
}

FPropertyCreatorRegistrant GTextPropertyCreator(EPropertyKind::Text, &CreateTextProperty);

// Only these two state bits take part in Identical; any other state flag may differ.
constexpr int32 ComparedTextFlags = ETextStateFlag::Transient | ETextStateFlag::CultureInvariant;
} // namespace

UTextProperty::UTextProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    ElementSize = int32(sizeof(FText));
}

UTextProperty::UTextProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
{
    ElementSize = int32(sizeof(FText));
}

bool UTextProperty::PassesArgumentByReference() const
{
    return true;
}

FString UTextProperty::GetCPPType(FString*, uint32) const
{
    return FString(TEXT("FText"));
}

FString UTextProperty::GetCPPTypeForwardDeclaration() const
{
    return FString();
}

void UTextProperty::LinkValueLayout(FArchive&)
{
    // A text always holds shared references: it must be constructed and destroyed.
    ElementSize = int32(sizeof(FText));
    ClearPropertyFlags(CPF_ComputedFlags);
}

bool UTextProperty::Identical(const void* A, const void* B, uint32) const
{
    const FText& ValueA = *static_cast<const FText*>(A);
    // A null B stands for the default value, which a text matches only when its string is empty.
    if (B == nullptr)
    {
        return ValueA.ToString().IsEmpty();
    }
    const FText& ValueB = *static_cast<const FText*>(B);
    if ((ValueA.GetStateFlags() & ComparedTextFlags) != (ValueB.GetStateFlags() & ComparedTextFlags))
    {
        return false;
    }
    // When the flags on those bits are equal, a case-insensitive string compare decides, so
    // "Hello" and "HELLO" are identical.
    return FCharStringOps::Stricmp(*ValueA.ToString(), *ValueB.ToString()) == 0;
}

FText UTextProperty::MakeTransientSerializationErrorText(const FText& Value)
{
    const FText Pattern = VT_LOCTEXT("Core.Text", "Error_SerializationFailure",
                                     "ERR: Transient text cannot be serialized \"{0}\".");
    // The formatted text is flattened to a string and rewrapped, so the replacement is a plain
    // string text.
    return FText::FromString(FText::Format(Pattern, FText::FromString(Value.ToString())).ToString());
}

void UTextProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    FText& Text = *static_cast<FText*>(Value);
    // Only a persistent save swaps a transient text; loading and non-persistent saves pass the
    // value through.
    if (Ar.IsSaving() && Ar.IsPersistent() && Text.IsTransient())
    {
        // The error text goes to the archive; the live value keeps what it shows.
        FText Replacement = MakeTransientSerializationErrorText(Text);
        SerializeText(Ar, Replacement);
        return;
    }
    SerializeText(Ar, Text);
}

void UTextProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*,
                                   uint32 PortFlags, UObject*) const
{
    // Only the display string is exported, so importing it back yields a text built from that
    // string.
    PropertyStringForm::Export(ValueStr, static_cast<const FText*>(PropertyValue)->ToString(), PortFlags);
}

const TCHAR* UTextProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject*,
                                       FOutputDevice* ErrorText) const
{
    FString Value;
    const TCHAR* End = PropertyStringForm::Import(Buffer, Value, PortFlags, ErrorText);
    // A null End means the import failed, and the stored text is left unchanged.
    if (End != nullptr)
    {
        *static_cast<FText*>(Data) = FText::FromString(std::move(Value));
    }
    return End;
}

void UTextProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    FText* DestValues = static_cast<FText*>(Dest);
    const FText* SrcValues = static_cast<const FText*>(Src);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Plain assignment: both ranges must already hold constructed texts.
        DestValues[Index] = SrcValues[Index];
    }
}

// Reset by assignment, so the slot stays constructed.
void UTextProperty::ClearValueOfKind(void* Data) const
{
    *static_cast<FText*>(Data) = FText::GetEmptyText();
}

void UTextProperty::DestroyValueOfKind(void* Data) const
{
    FText* Values = static_cast<FText*>(Data);
    // Destroys ArrayDim elements in place without freeing their memory; InitValueOfKind must have
    // built them.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        Values[Index].~FText();
    }
}

void UTextProperty::InitValueOfKind(void* Data) const
{
    // Builds ArrayDim empty texts into raw memory, to be paired with DestroyValueOfKind.
    FText* Values = static_cast<FText*>(Data);
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<void*>(Values + Index)) FText();
    }
}

int32 UTextProperty::GetValueAlignment() const
{
    return int32(alignof(FText));
}
