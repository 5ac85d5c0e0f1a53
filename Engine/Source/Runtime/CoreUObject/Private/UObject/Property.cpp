// UProperty and UNumericProperty base behaviour, the text helpers, the member-list export of
// structure values, the flag-name listing and the creation of properties from declarations.
#include "UObject/PropertyBase.h"

#include "HAL/Memory.h"
#include "Logging/LogMacros.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <cwctype>

VT_DEFINE_LOG_CATEGORY_STATIC(LogProperty, Log, VeryVerbose);

VT_IMPLEMENT_INTRINSIC_CLASS(UProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UNumericProperty, UField, )

namespace
{
// The archive's hook that refuses single properties, when the archive has one.
template <class TArchive>
bool ArchiveSkipsProperty(TArchive& Ar, const UProperty* Property)
{
    // Decided at compile time for TArchive. TakesPartInSerialization calls this with an FArchive,
    // so only a ShouldSkipProperty declared on FArchive itself is seen; without one, no property
    // is skipped here.
    if constexpr (requires { { Ar.ShouldSkipProperty(Property) } -> std::convertible_to<bool>; })
    {
        return Ar.ShouldSkipProperty(Property);
    }
    else
    {
        return false;
    }
}

FORCEINLINE bool IsWhitespaceChar(TCHAR Char)
{
    // The terminator never counts as whitespace, so SkipWhitespace stops at the end of the text.
    return Char != 0 && std::iswspace(wint_t(Char)) != 0;
}

FORCEINLINE bool IsAlnumChar(TCHAR Char)
{
    return std::iswalnum(wint_t(Char)) != 0;
}

// Anything that is not a hex digit counts as 0 without error, so the escape \4g yields 4*16+0 =
// 64.
int32 HexDigitValue(TCHAR Char)
{
    if (Char >= '0' && Char <= '9')
    {
        return Char - '0';
    }
    if (Char >= 'a' && Char <= 'f')
    {
        return Char - 'a' + 10;
    }
    if (Char >= 'A' && Char <= 'F')
    {
        return Char - 'A' + 10;
    }
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------
// UProperty

UProperty::UProperty(const FObjectInitializer& ObjectInitializer)
    : UField(ObjectInitializer)
{
}

// C++-declared properties are flagged native and transient, and they join their outer's property
// list when the outer is a UField.
UProperty::UProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags)
    : UField(ObjectInitializer)
    , PropertyFlags(InFlags)
    , Offset(InOffset)
{
    SetFlags(EObjectFlags(RF_Native | RF_Transient));
    if (UField* OuterField = Cast<UField>(GetOuter()))
    {
        OuterField->AddCppProperty(this);
    }
}

UProperty::~UProperty()
{
}

void UProperty::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);
    Ar << ArrayDim;
    // A stored element count sizes the owner's layout: one from a damaged file must not
    // overflow it.
    if (Ar.IsLoading() && (ArrayDim < 1 || ArrayDim > MaxStoredArrayDim))
    {
        VT_LOG(LogProperty, Error, TEXT("%s: property %s has %d elements; refused"), *Ar.GetDebugName(), *GetFullName(),
               ArrayDim);
        ArrayDim = 1;
        Ar.SetError();
    }
    // Computed flags are never stored. They are masked out on save, and on load the stored bits
    // are merged with the computed bits already in memory. So a computed bit present in the stored
    // word is dropped, while a computed bit set in memory survives the load.
    uint64 StoredFlags = PropertyFlags & ~CPF_ComputedFlags;
    Ar << StoredFlags;
    if (Ar.IsLoading())
    {
        PropertyFlags = (StoredFlags & ~CPF_ComputedFlags) | (PropertyFlags & CPF_ComputedFlags);
    }
    Ar << RepNotifyFunc;
    if (Ar.IsLoading())
    {
        // Offset and NextInDestructorChain are not stored, so they start cleared after a load;
        // PlaceInOwner sets Offset again during Link.
        Offset = 0;
        NextInDestructorChain = nullptr;
    }
}

// Reports a fatal error and never returns. The endless loop keeps that true even if the fatal
// handler comes back, and the base methods below that return values rely on it.
void UProperty::PureVirtualCalled(const TCHAR* Operation)
{
    VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), *(FString(TEXT("UProperty::")) + Operation));
    for (;;)
    {
    }
}

// For a property class named IntProperty, the extended text becomes UIntProperty and the returned
// word is PROPERTY.
FString UProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    ExtendedTypeText = FString(TEXT("U")) + GetClass()->GetName();
    return FString(TEXT("PROPERTY"));
}

bool UProperty::PassesArgumentByReference() const
{
    return false;
}

FString UProperty::GetCPPType(FString*, uint32) const
{
    PureVirtualCalled(TEXT("GetCPPType"));
}

FString UProperty::GetCPPTypeForwardDeclaration() const
{
    PureVirtualCalled(TEXT("GetCPPTypeForwardDeclaration"));
}

void UProperty::LinkValueLayout(FArchive&)
{
}

bool UProperty::Identical(const void*, const void*, uint32) const
{
    PureVirtualCalled(TEXT("Identical"));
}

void UProperty::SerializeItem(FArchive&, void*, int32, const void*) const
{
    PureVirtualCalled(TEXT("SerializeItem"));
}

// Sends one element through SerializeItem with no defaults and always reports success; the package
// map and the extra buffer are unused.
bool UProperty::NetSerializeValue(FArchive& Ar, UPackageMap*, void* Data, TArray<uint8>*) const
{
    SerializeItem(Ar, Data, 0, nullptr);
    return true;
}

void UProperty::ExportTextItem(FString&, const void*, const void*, UObject*, uint32, UObject*) const
{
    PureVirtualCalled(TEXT("ExportTextItem"));
}

const TCHAR* UProperty::ImportText(const TCHAR*, void*, uint32, UObject*, FOutputDevice*) const
{
    PureVirtualCalled(TEXT("ImportText"));
}

// The base copies nothing, so a kind without CPF_IsPlainOldData gets element copies from
// CopyValues only through an override.
void UProperty::CopyValuesOfKind(void*, const void*, int32) const
{
}

// The One forms copy a single element and the All forms copy all ArrayDim elements, each through
// CopyValues.
void UProperty::CopyOneValueToScript(void* Dest, const void* Src) const
{
    CopyValues(Dest, Src, 1);
}

void UProperty::CopyAllValuesToScript(void* Dest, const void* Src) const
{
    CopyValues(Dest, Src, ArrayDim);
}

void UProperty::CopyOneValueFromScript(void* Dest, const void* Src) const
{
    CopyValues(Dest, Src, 1);
}

void UProperty::CopyAllValuesFromScript(void* Dest, const void* Src) const
{
    CopyValues(Dest, Src, ArrayDim);
}

void UProperty::ClearValueOfKind(void*) const
{
}

void UProperty::DestroyValueOfKind(void*) const
{
}

void UProperty::InitValueOfKind(void*) const
{
}

// The tag type is the name of the property's class.
FName UProperty::GetTagTypeName() const
{
    return GetClass()->GetFName();
}

bool UProperty::HasLocalizedValue() const
{
    return HasAnyPropertyFlags(CPF_Localized);
}

void UProperty::ReplaceSubobjectsPerInstance(void*, const void*, UObject*, FSubobjectInstanceGraph*)
{
}

// The default alignment of 1 lets PlaceInOwner place the value right at the owner's current end.
int32 UProperty::GetValueAlignment() const
{
    return 1;
}

bool UProperty::CanHoldStrongReference() const
{
    return false;
}

bool UProperty::CanHoldWeakReference() const
{
    return false;
}

void UProperty::EmitReferenceTokens(UClass&, int32) const
{
}

// Only an exact class match counts: a subclass is a different kind, and null never matches.
bool UProperty::IsSameKindAs(const UProperty* Other) const
{
    return Other != nullptr && Other->GetClass() == GetClass();
}

// Identical source and destination, or a non-positive count, does nothing. Plain-old-data kinds
// copy all elements in one block, so Count 3 with ElementSize 4 moves 12 bytes; the product is
// taken in SIZE_T so it cannot overflow int32. Other kinds go through CopyValuesOfKind.
void UProperty::CopyValues(void* Dest, const void* Src, int32 Count) const
{
    if (Dest == Src || Count <= 0)
    {
        return;
    }
    if (HasAnyPropertyFlags(CPF_IsPlainOldData))
    {
        FMemory::Memcpy(Dest, Src, SIZE_T(Count) * SIZE_T(ElementSize));
    }
    else
    {
        CopyValuesOfKind(Dest, Src, Count);
    }
}

// Zeroing is used only when the value is zero-constructible and has no destructor, and it clears
// one element of ElementSize bytes.
void UProperty::ClearValue(void* Data) const
{
    if (HasAllPropertyFlags(CPF_ZeroConstructor | CPF_NoDestructor))
    {
        FMemory::Memzero(Data, SIZE_T(ElementSize));
    }
    else
    {
        ClearValueOfKind(Data);
    }
}

// Zeroing here covers GetSize() bytes, where ClearValue covers ElementSize.
void UProperty::InitializeValue(void* Data) const
{
    if (HasAnyPropertyFlags(CPF_ZeroConstructor))
    {
        FMemory::Memzero(Data, SIZE_T(GetSize()));
    }
    else
    {
        InitValueOfKind(Data);
    }
}

// Properties flagged as having no destructor skip teardown entirely.
void UProperty::DestroyValue(void* Data) const
{
    if (!HasAnyPropertyFlags(CPF_NoDestructor))
    {
        DestroyValueOfKind(Data);
    }
}

// PlaceInOwner reads GetValueAlignment and GetSize, so whatever LinkValueLayout sets up must come
// first; the result is the end offset PlaceInOwner returns.
int32 UProperty::Link(FArchive& Ar)
{
    LinkValueLayout(Ar);
    return PlaceInOwner();
}

// Offset is the owner's current properties size rounded up to the alignment. Size 13 with
// alignment 4 gives 16, and an 8-byte value then returns 24. With no UStruct outer the offset is
// 0, and a non-positive alignment counts as 1.
int32 UProperty::PlaceInOwner()
{
    const UStruct* OwnerStruct = Cast<UStruct>(GetOuter());
    const int32 OwnerSize = OwnerStruct ? OwnerStruct->GetPropertiesSize() : 0;
    int32 Alignment = GetValueAlignment();
    if (Alignment <= 0)
    {
        Alignment = 1;
    }
    Offset = (OwnerSize + Alignment - 1) / Alignment * Alignment;
    return Offset + GetSize();
}

// A null buffer or a refused restriction returns null without parsing; only the restriction case
// can write to ErrorText.
const TCHAR* UProperty::ImportTextChecked(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                          FOutputDevice* ErrorText) const
{
    if (Buffer == nullptr || !CheckImportRestriction(PortFlags, ErrorText))
    {
        return nullptr;
    }
    return ImportText(Buffer, Data, PortFlags, OwnerObject, ErrorText);
}

// Returns whether text was written. Localized-only exports skip non-localized properties, and a
// value identical to a distinct delta is skipped. Passing the same pointer as Data and Delta skips
// the comparison and forces the export.
bool UProperty::ExportElementText(FString& ValueStr, const void* Data, const void* Delta, UObject* Parent,
                                  uint32 PortFlags, UObject* ExportRootScope) const
{
    if ((PortFlags & PORT_OnlyLocalized) != 0 && !HasLocalizedValue())
    {
        return false;
    }
    if (Data != Delta && Identical(Data, Delta, PortFlags))
    {
        return false;
    }
    ExportTextItem(ValueStr, Data, Delta, Parent, PortFlags, ExportRootScope);
    return true;
}

// A property of zero total size never passes. The transient exclusions are lifted by
// PORT_DefaultProperties or PORT_WithTransient, so a transient property passes with
// PORT_WithTransient set but fails a plain PORT_ForCopy export.
bool UProperty::PassesPortFilter(uint32 PortFlags) const
{
    const bool bTransientAllowed = (PortFlags & (PORT_DefaultProperties | PORT_WithTransient)) != 0;
    if (ArrayDim * ElementSize <= 0)
    {
        return false;
    }
    if (HasAnyPropertyFlags(CPF_Transient) && !bTransientAllowed)
    {
        return false;
    }
    if ((PortFlags & PORT_ForCopy) != 0 && HasAnyPropertyFlags(CPF_DuplicateTransient | CPF_TextExportTransient) &&
        !bTransientAllowed)
    {
        return false;
    }
    // NonPIEDuplicateTransient properties pass only in play-in-editor copies.
    if ((PortFlags & PORT_PlayInEditorCopy) == 0 && HasAnyPropertyFlags(CPF_NonPIEDuplicateTransient))
    {
        return false;
    }
    if ((PortFlags & PORT_InstancedOnly) != 0 &&
        !HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference))
    {
        return false;
    }
    if ((PortFlags & PORT_EditorView) != 0 && !HasAnyPropertyFlags(CPF_Edit))
    {
        return false;
    }
    return true;
}

// Only restricted imports of config or localized properties are refused. The message names
// config/localized, config or localized to match the property's flags.
bool UProperty::CheckImportRestriction(uint32 PortFlags, FOutputDevice* ErrorText) const
{
    if ((PortFlags & PORT_RestrictImport) == 0 || !HasAnyPropertyFlags(CPF_Config | CPF_Localized))
    {
        return true;
    }
    const TCHAR* Kind = HasAllPropertyFlags(CPF_Config | CPF_Localized)
                            ? TEXT("config/localized")
                            : (HasAnyPropertyFlags(CPF_Config) ? TEXT("config") : TEXT("localized"));
    if (ErrorText != nullptr)
    {
        ErrorText->Logf(TEXT("Import failed for '%s': property is %s (Check to see if the property is listed in the "
                             "DefaultProperties.  It should only be listed in the specific .ini/.int file)"),
                        *GetName(), Kind);
    }
    return false;
}

// The tests run in order: the archive hook, the save-game filter, then a fast accept when none of
// the skip flags is set. Each later test drops the property for one flag under one archive
// condition; reaching the end keeps it.
bool UProperty::TakesPartInSerialization(FArchive& Ar) const
{
    if (ArchiveSkipsProperty(Ar, this))
    {
        return false;
    }
    if (Ar.IsSaveGame() && !HasAnyPropertyFlags(CPF_SaveGame))
    {
        return false;
    }
    constexpr uint64 SkipFlags = CPF_Transient | CPF_DuplicateTransient | CPF_Deprecated | CPF_NonTransactional |
                                 CPF_EditorOnly | CPF_NonPIEDuplicateTransient;
    if (!HasAnyPropertyFlags(SkipFlags))
    {
        return true;
    }
    const uint32 ArPortFlags = Ar.GetPortFlags();
    // Transient values are dropped on persistent archives unless defaults are being serialized.
    if (HasAnyPropertyFlags(CPF_Transient) && Ar.IsPersistent() && Ar.GetSerializingDefaults() <= 0)
    {
        return false;
    }
    if (HasAnyPropertyFlags(CPF_DuplicateTransient) && (ArPortFlags & PORT_Duplicate) != 0)
    {
        return false;
    }
    if (HasAnyPropertyFlags(CPF_NonPIEDuplicateTransient) && (ArPortFlags & PORT_Duplicate) != 0 &&
        (ArPortFlags & PORT_PlayInEditorCopy) == 0)
    {
        return false;
    }
    // Editor-only values drop out when the archive filters editor-only data, which loading a
    // stripped package's summary turns on.
    if (HasAnyPropertyFlags(CPF_EditorOnly) && Ar.IsFilterEditorOnly())
    {
        return false;
    }
    // Deprecated values can still be read by tagged loads, but they are never saved or read in
    // binary mode.
    if (HasAnyPropertyFlags(CPF_Deprecated) && (Ar.IsSaving() || Ar.WantBinaryPropertySerialization()))
    {
        return false;
    }
    return true;
}

// The current property is set for the element reads and then put back, so nested serialization
// sees this property and the caller's property is restored. Each of the ArrayDim elements is
// serialized at its own slot.
void UProperty::SerializeUntagged(FArchive& Ar, void* Data) const
{
    if (!TakesPartInSerialization(Ar))
    {
        return;
    }
    auto* SavedProperty = Ar.GetCurrentProperty();
    Ar.SetCurrentProperty(const_cast<UProperty*>(this));
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        SerializeItem(Ar, ContainerPtrToValuePtr<void>(Data, Index), 0, nullptr);
    }
    Ar.SetCurrentProperty(SavedProperty);
}

// A null ContainerB compares element ArrayIndex of A against null.
bool UProperty::CompareContainerElements(const void* ContainerA, const void* ContainerB, int32 ArrayIndex,
                                         uint32 PortFlags) const
{
    const void* B = ContainerB ? ContainerPtrToValuePtr<void>(ContainerB, ArrayIndex) : nullptr;
    return Identical(ContainerPtrToValuePtr<void>(ContainerA, ArrayIndex), B, PortFlags);
}

// ---------------------------------------------------------------------------------------
// UNumericProperty

UNumericProperty::UNumericProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
}

UNumericProperty::UNumericProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                   uint64 InFlags)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
{
}

// The base numeric kind claims to be neither float nor integer and has no byte enum.
bool UNumericProperty::IsFloatKind() const
{
    return false;
}

bool UNumericProperty::IsIntegerKind() const
{
    return false;
}

UEnum* UNumericProperty::GetByteEnum() const
{
    return nullptr;
}

void UNumericProperty::SetValueFromInteger(void*, int64) const
{
    PureVirtualCalled(TEXT("SetValueFromInteger"));
}

void UNumericProperty::SetValueFromInteger(void*, uint64) const
{
    PureVirtualCalled(TEXT("SetValueFromInteger"));
}

void UNumericProperty::SetValueFromDouble(void*, double) const
{
    PureVirtualCalled(TEXT("SetValueFromDouble"));
}

void UNumericProperty::SetValueFromText(void*, const TCHAR*) const
{
    PureVirtualCalled(TEXT("SetValueFromText"));
}

int64 UNumericProperty::GetValueAsInt64(const void*) const
{
    PureVirtualCalled(TEXT("GetValueAsInt64"));
}

uint64 UNumericProperty::GetValueAsUInt64(const void*) const
{
    PureVirtualCalled(TEXT("GetValueAsUInt64"));
}

double UNumericProperty::GetValueAsDouble(const void*) const
{
    PureVirtualCalled(TEXT("GetValueAsDouble"));
}

FString UNumericProperty::GetValueAsText(const void*) const
{
    PureVirtualCalled(TEXT("GetValueAsText"));
}

// ---------------------------------------------------------------------------------------
// Text helpers

const TCHAR* SkipWhitespace(const TCHAR* Cursor)
{
    // Null input stays null; otherwise the result is the first non-whitespace character, which may
    // be the terminator.
    if (Cursor == nullptr)
    {
        return nullptr;
    }
    while (IsWhitespaceChar(*Cursor))
    {
        ++Cursor;
    }
    return Cursor;
}

// Appends to Out without clearing it. A quoted string returns the position after the closing
// quote, and any malformed string returns null. A name-like run returns the position after it. Any
// other single character is appended but Buffer is returned unchanged, so the caller must step
// past it; an empty buffer appends nothing.
const TCHAR* ReadToken(const TCHAR* Buffer, FString& Out, bool DottedNames)
{
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    if (*Buffer == '"')
    {
        const TCHAR* Cursor = Buffer + 1;
        // A string cannot span lines: a newline, carriage return or the end leaves no closing
        // quote, and the test below then returns null.
        while (*Cursor != 0 && *Cursor != '"' && *Cursor != '\n' && *Cursor != '\r')
        {
            if (*Cursor != '\\')
            {
                Out.AppendChar(*Cursor);
                ++Cursor;
                continue;
            }
            const TCHAR Escaped = Cursor[1];
            if (Escaped == 0)
            {
                return nullptr;
            }
            if (Escaped == '\\' || Escaped == '"' || Escaped == '\'')
            {
                Out.AppendChar(Escaped);
                Cursor += 2;
            }
            else if (Escaped == 'n')
            {
                Out.AppendChar('\n');
                Cursor += 2;
            }
            else if (Escaped == 'r')
            {
                Out.AppendChar('\r');
                Cursor += 2;
            }
            else
            {
                // Any other escape takes two hex digits, so \41 appends the character with code
                // 0x41; if the second digit is missing, parsing fails.
                if (Cursor[2] == 0)
                {
                    return nullptr;
                }
                Out.AppendChar(TCHAR(HexDigitValue(Cursor[1]) * 16 + HexDigitValue(Cursor[2])));
                Cursor += 3;
            }
        }
        if (*Cursor != '"')
        {
            return nullptr;
        }
        return Cursor + 1;
    }

    const TCHAR First = *Buffer;
    // Characters above 0xFF count as name characters. A leading slash starts a token only in
    // dotted mode, which also takes dots, slashes and colons. So /Game/Maps.Level:Actor is one
    // token in dotted mode, while without it the slash comes back as a single character.
    if (IsAlnumChar(First) || First > 0xFF || (DottedNames && First == '/'))
    {
        const TCHAR* Cursor = Buffer;
        for (;;)
        {
            const TCHAR Char = *Cursor;
            const bool bTake = Char != 0 && (IsAlnumChar(Char) || Char > 0xFF || Char == '_' || Char == '-' ||
                                             Char == '+' ||
                                             (DottedNames && (Char == '.' || Char == '/' || Char == ':')));
            if (!bTake)
            {
                break;
            }
            Out.AppendChar(Char);
            ++Cursor;
        }
        return Cursor;
    }

    if (First != 0)
    {
        Out.AppendChar(First);
    }
    return Buffer;
}

// ---------------------------------------------------------------------------------------
// Member-list export

void ExportStructPropertiesText(UStruct* Struct, FString& ValueStr, const void* PropertyValue,
                                const void* DefaultValue, UObject* Parent, uint32 PortFlags, UObject* ExportRootScope)
{
    // Atomic structs compare against themselves, so Element equals Default below, the
    // identical-value skip never fires, and every member that passes the filter is exported.
    if (const UScriptStruct* ScriptStruct = Cast<UScriptStruct>(Struct))
    {
        if (ScriptStruct->HasAnyStructFlags(STRUCT_Atomic))
        {
            DefaultValue = PropertyValue;
        }
    }
    const uint8* Value = static_cast<const uint8*>(PropertyValue);
    const uint8* Defaults = static_cast<const uint8*>(DefaultValue);
    int32 Written = 0;
    // Walks from the struct up through its layout bases, so a derived struct's own members come
    // before inherited ones.
    for (const UStruct* Current = Struct; Current; Current = Current->GetLayoutBase())
    {
        for (UField* Field = Current->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr || !Property->PassesPortFilter(PortFlags))
            {
                continue;
            }
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
            {
                // Element slots follow each other, so a member at Offset 8 with ElementSize 4 has
                // index 2 at offset 16.
                const int32 ElementOffset = Property->Offset + Index * Property->ElementSize;
                const void* Element = Value + ElementOffset;
                const void* Default = Defaults ? Defaults + ElementOffset : nullptr;
                // Every member is exported quoted, whatever PortFlags the caller passed.
                const uint32 ExportFlags = PortFlags | PORT_Quoted;
                if ((PortFlags & PORT_OnlyLocalized) != 0 && !Property->HasLocalizedValue())
                {
                    continue;
                }
                // A member identical to a distinct default is skipped, as in ExportElementText, so
                // only differing members appear.
                if (Element != Default && Property->Identical(Element, Default, ExportFlags))
                {
                    continue;
                }
                FString ElementText;
                Property->ExportTextItem(ElementText, Element, Default, Parent, ExportFlags, ExportRootScope);
                // Output looks like (A=1,B[2]=x): the first member opens the parenthesis, later
                // ones add commas, and members of fixed arrays carry their index. If nothing is
                // written, no parentheses appear.
                ValueStr += Written == 0 ? TEXT("(") : TEXT(",");
                if (Property->ArrayDim == 1)
                {
                    ValueStr += FString::Printf(TEXT("%s="), *Property->GetName());
                }
                else
                {
                    ValueStr += FString::Printf(TEXT("%s[%i]="), *Property->GetName(), Index);
                }
                ValueStr += ElementText;
                ++Written;
            }
        }
    }
    if (Written > 0)
    {
        ValueStr += TEXT(")");
    }
}

// ---------------------------------------------------------------------------------------
// Flag names

TArray<const TCHAR*> ListPropertyFlagNames(uint64 Flags)
{
    // Each entry names the flag at that bit position; entries with no flag name hold the bit's
    // value as text.
    static const TCHAR* const Names[50] = {
        TEXT("CPF_Edit"),
        TEXT("CPF_ConstParm"),
        TEXT("CPF_BlueprintVisible"),
        TEXT("CPF_ExportObject"),
        TEXT("CPF_BlueprintReadOnly"),
        TEXT("CPF_Net"),
        TEXT("CPF_EditFixedSize"),
        TEXT("CPF_Parm"),
        TEXT("CPF_OutParm"),
        TEXT("CPF_ZeroConstructor"),
        TEXT("CPF_ReturnParm"),
        TEXT("CPF_DisableEditOnTemplate"),
        TEXT("0x0000000000001000"),
        TEXT("CPF_Transient"),
        TEXT("CPF_Config"),
        TEXT("CPF_Localized"),
        TEXT("CPF_DisableEditOnInstance"),
        TEXT("CPF_EditConst"),
        TEXT("CPF_GlobalConfig"),
        TEXT("CPF_InstancedReference"),
        TEXT("0x0000000000100000"),
        TEXT("CPF_DuplicateTransient"),
        TEXT("CPF_SubobjectReference"),
        TEXT("0x0000000000800000"),
        TEXT("CPF_SaveGame"),
        TEXT("CPF_NoClear"),
        TEXT("0x0000000004000000"),
        TEXT("CPF_ReferenceParm"),
        TEXT("CPF_BlueprintAssignable"),
        TEXT("CPF_Deprecated"),
        TEXT("CPF_IsPlainOldData"),
        TEXT("CPF_RepSkip"),
        TEXT("CPF_RepNotify"),
        TEXT("CPF_Interp"),
        TEXT("CPF_NonTransactional"),
        TEXT("CPF_EditorOnly"),
        TEXT("CPF_NoDestructor"),
        TEXT("CPF_RepRetry"),
        TEXT("CPF_AutoWeak"),
        TEXT("CPF_ContainsInstancedReference"),
        TEXT("CPF_AssetRegistrySearchable"),
        TEXT("CPF_SimpleDisplay"),
        TEXT("CPF_AdvancedDisplay"),
        TEXT("CPF_Protected"),
        TEXT("CPF_BlueprintCallable"),
        TEXT("CPF_BlueprintAuthorityOnly"),
        TEXT("CPF_TextExportTransient"),
        TEXT("CPF_NonPIEDuplicateTransient"),
        TEXT("CPF_ExposeOnSpawn"),
        TEXT("CPF_PersistentInstance"),
    };
    TArray<const TCHAR*> Result;
    // Only bits 0 through 49 are listed and higher bits are ignored; Flags of 0x3 gives CPF_Edit
    // and CPF_ConstParm.
    for (int32 Bit = 0; Bit < 50; ++Bit)
    {
        if ((Flags & (uint64(1) << Bit)) != 0)
        {
            Result.Add(Names[Bit]);
        }
    }
    return Result;
}

// ---------------------------------------------------------------------------------------
// Creation from declarations

namespace
{
// The creator table has one slot per kind value below this bound.
constexpr int32 MaxPropertyKinds = 32;

FPropertyCreatorFunction* PropertyCreators()
{
    // Built on first use; every slot stays null until a creator is registered for it.
    static FPropertyCreatorFunction Creators[MaxPropertyKinds] = {};
    return Creators;
}
} // namespace

void RegisterPropertyCreator(EPropertyKind Kind, FPropertyCreatorFunction Creator)
{
    const int32 Index = int32(Kind);
    // An out-of-range kind fails the check, and a repeated registration overwrites the earlier
    // creator.
    VT_CHECKF(Index >= 0 && Index < MaxPropertyKinds, TEXT("Property kind %d out of range"), Index);
    PropertyCreators()[Index] = Creator;
}

FPropertyCreatorFunction FindPropertyCreator(EPropertyKind Kind)
{
    const int32 Index = int32(Kind);
    // Out-of-range kinds and unregistered kinds both give null.
    return Index >= 0 && Index < MaxPropertyKinds ? PropertyCreators()[Index] : nullptr;
}

// Kinds not listed here return null.
const TCHAR* GetPropertyKindClassName(EPropertyKind Kind)
{
    switch (Kind)
    {
    case EPropertyKind::Int8: return TEXT("Int8Property");
    case EPropertyKind::Byte: return TEXT("ByteProperty");
    case EPropertyKind::Int16: return TEXT("Int16Property");
    case EPropertyKind::Int: return TEXT("IntProperty");
    case EPropertyKind::Int64: return TEXT("Int64Property");
    case EPropertyKind::UInt16: return TEXT("UInt16Property");
    case EPropertyKind::UInt32: return TEXT("UInt32Property");
    case EPropertyKind::UInt64: return TEXT("UInt64Property");
    case EPropertyKind::Float: return TEXT("FloatProperty");
    case EPropertyKind::Double: return TEXT("DoubleProperty");
    case EPropertyKind::Bool: return TEXT("BoolProperty");
    case EPropertyKind::Name: return TEXT("NameProperty");
    case EPropertyKind::Str: return TEXT("StrProperty");
    case EPropertyKind::Text: return TEXT("TextProperty");
    case EPropertyKind::Object: return TEXT("ObjectProperty");
    case EPropertyKind::WeakObject: return TEXT("WeakObjectProperty");
    case EPropertyKind::Class: return TEXT("ClassProperty");
    case EPropertyKind::Array: return TEXT("ArrayProperty");
    case EPropertyKind::Struct: return TEXT("StructProperty");
    }
    return nullptr;
}

// The creator never receives ArrayDim; it is set afterwards, with non-positive values becoming 1.
// A kind with no creator logs and returns null.
UProperty* CreatePropertyOfType(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset,
                                uint64 PropertyFlags, int32 ArrayDim)
{
    FPropertyCreatorFunction Creator = FindPropertyCreator(Type.Kind);
    if (Creator == nullptr)
    {
        VT_LOG(LogProperty, Error, TEXT("No property kind registered for %s (member %s of %s)"),
               Type.PropertyClassName, *Name.ToString(), Outer ? *Outer->GetName() : TEXT("None"));
        return nullptr;
    }
    UProperty* Property = Creator(Outer, Name, Type, Offset, PropertyFlags);
    if (Property != nullptr)
    {
        Property->ArrayDim = ArrayDim > 0 ? ArrayDim : 1;
    }
    return Property;
}

int32 CreatePropertiesFromDeclarations(UStruct* Owner, const TArray<FPropertyDeclaration>& Declarations)
{
    // Each new property goes to the front of Children, so the last declaration is made first
    // and the member list ends up in declaration order.
    int32 Created = 0;
    for (int32 Index = Declarations.Num() - 1; Index >= 0; --Index)
    {
        const FPropertyDeclaration& Declaration = Declarations[Index];
        // Failed creations are skipped, so the returned count can be below Declarations.Num(); an
        // empty list returns 0.
        if (CreatePropertyOfType(Owner, FName(Declaration.Name), *Declaration.Type, Declaration.Offset,
                                 Declaration.PropertyFlags, Declaration.ArrayDim) != nullptr)
        {
            ++Created;
        }
    }
    return Created;
}
