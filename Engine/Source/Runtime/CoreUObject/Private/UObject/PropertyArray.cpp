// UArrayProperty and the script array it works on. The array framing (count, parentheses)
// is done here; every element operation goes to the Inner property.
#include "UObject/PropertyContainer.h"

#include "HAL/Memory.h"
#include "Containers/ContainerAllocation.h"
#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <cwctype>

// ---------------------------------------------------------------------------------------
// FScriptArray

int32 FScriptArray::Add(int32 Count, int32 ElementSize)
{
    // Add only reserves room. It raises ArrayNum and grows the block but constructs nothing, so
    // callers such as FScriptArrayHelper::AppendElements must construct the new slots. The result
    // is the index of the first new slot. For example, with Num 3 and Max 4, Add(2, ...) makes Num
    // 5, which exceeds Max, so CalculateArraySlack picks a new Max, the block is resized, and 3 is
    // returned.
    VT_CHECK(Count >= 0);
    const int32 OldNum = ArrayNum;
    ArrayNum += Count;
    if (ArrayNum > ArrayMax)
    {
        ArrayMax = CalculateArraySlack(ArrayNum, ArrayMax, SIZE_T(ElementSize));
        Data = ResizeContainerBlock(Data, ArrayMax, SIZE_T(ElementSize));
    }
    return OldNum;
}

void FScriptArray::Remove(int32 Index, int32 Count, int32 ElementSize)
{
    // Remove only moves raw bytes and runs no destructors, so the removed elements must already be
    // destroyed. FScriptArrayHelper::RemoveElements does that before calling it.
    VT_CHECK(Index >= 0 && Count >= 0 && Index + Count <= ArrayNum);
    if (Count == 0)
    {
        return;
    }
    // Elements after the removed range slide down. For example, with Num 5, Remove(1, 2) gives
    // NumToMove 2, so elements 3 and 4 move to slots 1 and 2 and Num becomes 3. Byte offsets use
    // int64 so that Index times ElementSize cannot overflow int32.
    const int32 NumToMove = ArrayNum - Index - Count;
    if (NumToMove > 0)
    {
        uint8* Bytes = static_cast<uint8*>(Data);
        FMemory::Memmove(Bytes + int64(Index) * ElementSize, Bytes + int64(Index + Count) * ElementSize,
                         SIZE_T(NumToMove) * SIZE_T(ElementSize));
    }
    ArrayNum -= Count;
    // After the count drops, the slack policy may choose a smaller capacity; the block is
    // reallocated only when Max actually changes.
    const int32 NewMax = CalculateArraySlack(ArrayNum, ArrayMax, SIZE_T(ElementSize));
    if (NewMax != ArrayMax)
    {
        ArrayMax = NewMax;
        Data = ResizeContainerBlock(Data, ArrayMax, SIZE_T(ElementSize));
    }
}

void FScriptArray::Empty(int32 Slack, int32 ElementSize)
{
    // The count drops to zero without destructing anything; callers destruct first. Capacity
    // becomes exactly Slack, and the block is resized only when that differs from the current Max,
    // so Slack 0 shrinks it to no slots and a Slack equal to Max keeps it as is.
    ArrayNum = 0;
    if (Slack != ArrayMax)
    {
        ArrayMax = Slack;
        Data = ResizeContainerBlock(Data, ArrayMax, SIZE_T(ElementSize));
    }
}

// ---------------------------------------------------------------------------------------
// FScriptArrayHelper

FScriptArrayHelper::FScriptArrayHelper(const UArrayProperty* InProperty, const void* InArray)
    : Inner(InProperty->Inner)
    , Array(static_cast<FScriptArray*>(const_cast<void*>(InArray)))
    , ElementSize(InProperty->Inner->ElementSize)
{
}

int32 FScriptArrayHelper::AppendElements(int32 Count)
{
    // Add leaves the new slots uninitialised; constructing them right away keeps every slot below
    // Num holding a live value.
    const int32 OldNum = Array->Add(Count, ElementSize);
    ConstructElements(OldNum, Count);
    return OldNum;
}

void FScriptArrayHelper::ConstructElements(int32 Index, int32 Count)
{
    if (Count <= 0)
    {
        return;
    }
    uint8* Dest = GetRawPtr(Index);
    // Zero-constructible element types are built by clearing the whole range with one Memzero
    // instead of one init call per element.
    if (Inner->HasAnyPropertyFlags(CPF_ZeroConstructor))
    {
        FMemory::Memzero(Dest, SIZE_T(Count) * SIZE_T(ElementSize));
        return;
    }
    for (int32 Element = 0; Element < Count; ++Element)
    {
        Inner->InitValueOfKind(Dest + int64(Element) * ElementSize);
    }
}

void FScriptArrayHelper::DestructElements(int32 Index, int32 Count)
{
    // Element types flagged as needing no destructor, or as plain old data, have nothing to tear
    // down, so the loop is skipped.
    if (Count <= 0 || Inner->HasAnyPropertyFlags(CPF_NoDestructor | CPF_IsPlainOldData))
    {
        return;
    }
    uint8* Dest = GetRawPtr(Index);
    for (int32 Element = 0; Element < Count; ++Element)
    {
        Inner->DestroyValueOfKind(Dest + int64(Element) * ElementSize);
    }
}

void FScriptArrayHelper::ResetToUnconstructedElements(int32 Count)
{
    // Leaves Count slots allocated but not constructed, so the caller must fill them byte-wise
    // before use, as UArrayProperty::CopyValuesOfKind does with Memcpy for plain-old-data
    // elements. Old elements are destroyed first. The Empty call keeps the current capacity when
    // Count already equals it and otherwise sizes the block to Count.
    DestructElements(0, Num());
    Array->Empty(Count == Array->Max() ? Array->Max() : Count, ElementSize);
    Array->Add(Count, ElementSize);
}

void FScriptArrayHelper::ResetToElements(int32 Count)
{
    // Same reset as ResetToUnconstructedElements, except the Count new elements are constructed
    // through AppendElements and so hold default values. Passing the current Max when Count equals
    // it avoids a reallocation.
    DestructElements(0, Num());
    if (Count != Array->Max())
    {
        Array->Empty(Count, ElementSize);
    }
    else
    {
        Array->Empty(Array->Max(), ElementSize);
    }
    AppendElements(Count);
}

bool FScriptArrayHelper::GrowToIndex(int32 Index)
{
    // Extends the array so that Index becomes valid and reports whether it grew. For example, Num
    // 2 and Index 4 append 3 constructed elements, giving Num 5. An Index already inside the array
    // changes nothing and returns false.
    if (Index >= Num())
    {
        AppendElements(Index - Num() + 1);
        return true;
    }
    return false;
}

void FScriptArrayHelper::RemoveElements(int32 Index, int32 Count)
{
    // Elements are destroyed before Remove shifts the tail with raw byte moves, so each destructor
    // runs on the value it belongs to.
    DestructElements(Index, Count);
    Array->Remove(Index, Count, ElementSize);
}

void FScriptArrayHelper::EmptyAndFree()
{
    // Destroys every element and asks for zero slots of capacity. Clearing, destroying and
    // rejected loads all end here.
    DestructElements(0, Num());
    Array->Empty(0, ElementSize);
}

// ---------------------------------------------------------------------------------------
// UArrayProperty

UArrayProperty::UArrayProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
    // The property's value is the FScriptArray header itself; element storage lives in the block
    // that header points to.
    ElementSize = int32(sizeof(FScriptArray));
}

UArrayProperty::UArrayProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                               uint64 InFlags)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
{
    ElementSize = int32(sizeof(FScriptArray));
}

void UArrayProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    // The Inner element property is read and written as an object reference after the base data.
    // The archive operator works on UObject pointers, hence the temporary.
    UObject* InnerObject = Inner;
    Ar << InnerObject;
    Inner = static_cast<UProperty*>(InnerObject);
}

void UArrayProperty::AddCppProperty(UProperty* Property)
{
    VT_CHECK(Inner == nullptr && Property != nullptr);
    Inner = Property;
}

FString UArrayProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    // The element's C++ type becomes the extended text, pairing the TARRAY macro word with its
    // element type.
    ExtendedTypeText = Inner->GetCPPType(nullptr, 0);
    return FString(TEXT("TARRAY"));
}

FString UArrayProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
    if (ExtendedTypeText != nullptr)
    {
        FString InnerExtended;
        // The inner type is requested without TYPETEXT_Argument. When the last piece ends in '>',
        // a space is added so nested templates never close with '>>'. For example, an inner TArray
        // with extended text "<int32>" yields "<TArray<int32> >".
        const FString InnerType = Inner->GetCPPType(&InnerExtended, CPPExportFlags & ~uint32(TYPETEXT_Argument));
        const FString& LastPart = InnerExtended.Len() > 0 ? InnerExtended : InnerType;
        if (LastPart.Len() > 0 && LastPart[LastPart.Len() - 1] == TEXT('>'))
        {
            InnerExtended += TEXT(" ");
        }
        *ExtendedTypeText = FString::Printf(TEXT("<%s%s>"), *InnerType, *InnerExtended);
    }
    return FString(TEXT("TArray"));
}

FString UArrayProperty::GetCPPTypeForwardDeclaration() const
{
    return Inner->GetCPPTypeForwardDeclaration();
}

void UArrayProperty::LinkValueLayout(FArchive& Ar)
{
    // Inner is preloaded before it is linked. Its Offset is 0 because every element is addressed
    // from its own start through GetRawPtr. The computed flags are reset and CPF_ZeroConstructor
    // is set, since an all-zero header is an empty array, matching InitValueOfKind.
    Ar.Preload(Inner);
    Inner->Link(Ar);
    Inner->Offset = 0;
    ElementSize = int32(sizeof(FScriptArray));
    ClearPropertyFlags(CPF_ComputedFlags);
    SetPropertyFlags(CPF_ZeroConstructor);
}

bool UArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
    FScriptArrayHelper ArrayA(this, A);
    const int32 NumA = ArrayA.Num();
    // A missing B counts as an empty array, so A is identical to it only when A has no elements.
    if (B == nullptr)
    {
        return NumA == 0;
    }
    FScriptArrayHelper ArrayB(this, B);
    if (NumA != ArrayB.Num())
    {
        return false;
    }
    for (int32 Index = 0; Index < NumA; ++Index)
    {
        if (!Inner->Identical(ArrayA.GetRawPtr(Index), ArrayB.GetRawPtr(Index), PortFlags))
        {
            return false;
        }
    }
    return true;
}

void UArrayProperty::SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes, const void* Defaults) const
{
    (void)Defaults;
    Ar.Preload(Inner);

    FScriptArrayHelper ArrayHelper(this, Value);
    int32 Count = ArrayHelper.Num();
    // The same variable carries the count out on save and in on load, so on load Count holds the
    // stored value and the helper's old Num no longer matters.
    Ar << Count;

    if (Ar.IsLoading())
    {
        // The count comes from the data: every element takes at least one byte, so a count
        // beyond what the archive or the read limit still holds is damage.
        const int64 Remaining = Ar.GetRemainingBytes();
        const bool bBeyondArchive = Remaining >= 0 && int64(Count) > Remaining;
        // The 4 bytes taken by the count itself are deducted from the read limit. For example,
        // with MaxReadBytes 100, a stored count of 97 exceeds 96 and is rejected. A negative
        // Remaining means the archive cannot tell its size, so that test is skipped.
        const bool bBeyondLimit = MaxReadBytes > 0 && int64(Count) > int64(MaxReadBytes) - 4;
        if (Count < 0 || bBeyondArchive || bBeyondLimit)
        {
            // A bad count flags the archive and leaves the array empty, so no element is read from
            // damaged data.
            Ar.SetError();
            ArrayHelper.EmptyAndFree();
            return;
        }
        // Count elements are constructed before the loop reads into them, so Inner->SerializeItem
        // always works on initialised values.
        ArrayHelper.ResetToElements(Count);
    }

    // Memory accounting reports the bytes in use (Num) and the bytes reserved (Max).
    Ar.CountBytes(SIZE_T(Inner->ElementSize) * SIZE_T(ArrayHelper.Num()),
                  SIZE_T(Inner->ElementSize) * SIZE_T(static_cast<FScriptArray*>(Value)->Max()));

    // An empty array has no elements to share the limit.
    const int32 ElementLimit = (MaxReadBytes > 0 && Count > 0) ? (MaxReadBytes - 4) / Count : 0;
    // Each element gets an equal share of the limit after the count's 4 bytes. For example,
    // MaxReadBytes 100 and Count 4 give (100 - 4) / 4 = 24 bytes per element. 0 is passed when
    // there is no limit or no elements.
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Inner->SerializeItem(Ar, ArrayHelper.GetRawPtr(Index), ElementLimit, nullptr);
    }
}

bool UArrayProperty::NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data, TArray<uint8>* MetaData) const
{
    (void)Ar;
    (void)Map;
    (void)Data;
    (void)MetaData;
    // Whole-array network serialisation goes no further than VT_FATAL_ERROR here.
    VT_FATAL_ERROR(TEXT("Deprecated code path"));
    return true;
}

void UArrayProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                    UObject* Parent, uint32 PortFlags, UObject* ExportRootScope) const
{
    FScriptArrayHelper ArrayHelper(this, PropertyValue);
    const int32 Count = ArrayHelper.Num();
    const FScriptArray* DefaultArray = static_cast<const FScriptArray*>(DefaultValue);

    // Every element of a structure array is compared with one freshly initialised value.
    UStructProperty* InnerStruct = Cast<UStructProperty>(Inner);
    // For structure elements one shared default is built, zeroed or initialised according to
    // CPF_ZeroConstructor, and used for every index instead of the default array's element. At
    // least one byte is allocated so that a zero-size structure still gets a buffer.
    uint8* StructDefault = nullptr;
    if (InnerStruct != nullptr)
    {
        const int32 Size = InnerStruct->ElementSize;
        StructDefault = static_cast<uint8*>(FMemory::Malloc(SIZE_T(Size > 0 ? Size : 1), 16));
        if (InnerStruct->HasAnyPropertyFlags(CPF_ZeroConstructor))
        {
            FMemory::Memzero(StructDefault, SIZE_T(Size));
        }
        else
        {
            InnerStruct->InitializeValue(StructDefault);
        }
    }

    // With PORT_ArrayLines each element sits on its own line as "[i] value". Otherwise the output
    // is "(a,b,c)", and an empty array writes nothing at all.
    const bool bReadable = (PortFlags & PORT_ArrayLines) != 0;
    const int32 InnerElementSize = Inner->ElementSize;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        if (bReadable)
        {
            if (Index > 0)
            {
                ValueStr += TEXT("\n");
            }
            ValueStr += FString::Printf(TEXT("[%i] "), Index);
        }
        else
        {
            ValueStr += Index == 0 ? TEXT("(") : TEXT(",");
        }

        const uint8* Element = ArrayHelper.GetRawPtr(Index);
        const uint8* ElementDefault = nullptr;
        if (StructDefault != nullptr)
        {
            ElementDefault = StructDefault;
        }
        else if (DefaultArray != nullptr && DefaultArray->Num() > Index)
        {
            // Outside structure arrays, an element's default is the same index in the default
            // array, or none when the default array is shorter.
            ElementDefault = static_cast<const uint8*>(DefaultArray->GetData()) + int64(Index) * InnerElementSize;
        }

        // With PORT_OnlyLocalized, an element equal to its default writes no value, though its
        // separator or index label has already been added.
        if ((PortFlags & PORT_OnlyLocalized) != 0 && ElementDefault != nullptr
            && Inner->Identical(Element, ElementDefault, 0))
        {
            continue;
        }
        // Elements are exported with PORT_Quoted, the same flag ImportText adds when reading them
        // back.
        Inner->ExportTextItem(ValueStr, Element, ElementDefault, Parent, PortFlags | PORT_Quoted, ExportRootScope);
    }
    if (Count > 0 && !bReadable)
    {
        ValueStr += TEXT(")");
    }

    if (StructDefault != nullptr)
    {
        // The shared structure default is destroyed before its memory is freed, matching how it
        // was built.
        InnerStruct->DestroyValue(StructDefault);
        FMemory::Free(StructDefault);
    }
}

const TCHAR* UArrayProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                        FOutputDevice* ErrorText) const
{
    FScriptArrayHelper ArrayHelper(this, Data);
    // Null or empty text clears the array and returns nullptr. Text that does not open with '('
    // returns nullptr and leaves the array unchanged.
    if (Buffer == nullptr || *Buffer == 0)
    {
        ArrayHelper.EmptyAndFree();
        return nullptr;
    }
    if (*Buffer != TEXT('('))
    {
        return nullptr;
    }
    ++Buffer;

    // Unless only localized values are imported, the old contents are dropped. With
    // PORT_OnlyLocalized, existing elements stay and are overwritten in place by index.
    if ((PortFlags & PORT_OnlyLocalized) == 0)
    {
        ArrayHelper.EmptyAndFree();
    }

    Buffer = SkipWhitespace(Buffer);
    // A non-empty list needs slot 0 to exist before the first element is imported.
    if (*Buffer != TEXT(')') && ArrayHelper.Num() == 0)
    {
        ArrayHelper.AppendElements(1);
    }

    int32 Index = 0;
    // Each pass imports one element into slot Index; an empty entry such as the middle of "(a,,c)"
    // leaves its slot at the default. After each comma the index advances and the array grows as
    // needed. For example, "(1,2)" imports 1 into slot 0, grows to 2 slots, imports 2 into slot 1,
    // then stops at ')'.
    while (*Buffer != TEXT(')'))
    {
        Buffer = SkipWhitespace(Buffer);
        if (*Buffer != TEXT(','))
        {
            // The import restriction is checked for each element, and a refusal aborts the whole
            // import.
            if (!CheckImportRestriction(PortFlags | PORT_Quoted, ErrorText))
            {
                return nullptr;
            }
            Buffer = Inner->ImportText(Buffer, ArrayHelper.GetRawPtr(Index), PortFlags | PORT_Quoted, OwnerObject,
                                       ErrorText);
            if (Buffer == nullptr)
            {
                return nullptr;
            }
            Buffer = SkipWhitespace(Buffer);
            if (*Buffer != TEXT(','))
            {
                // Without a following comma the list must end here; the closing ')' is checked
                // after the loop.
                break;
            }
        }
        ++Index;
        if (Index >= ArrayHelper.Num())
        {
            ArrayHelper.GrowToIndex(Index);
        }
        ++Buffer;
    }

    if (*Buffer != TEXT(')'))
    {
        return nullptr;
    }
    // Parsing continues just past the closing parenthesis.
    return Buffer + 1;
}

void UArrayProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    // An array property is always copied one whole array at a time.
    VT_CHECK(Count == 1);
    (void)Count;
    FScriptArrayHelper SrcArray(this, Src);
    FScriptArrayHelper DestArray(this, Dest);
    const int32 Num = SrcArray.Num();
    // Plain-old-data elements are copied as one byte block into unconstructed slots. Other kinds
    // are default-constructed and then copied element by element through the inner property.
    if (Inner->HasAnyPropertyFlags(CPF_IsPlainOldData))
    {
        DestArray.ResetToUnconstructedElements(Num);
        if (Num > 0)
        {
            FMemory::Memcpy(DestArray.GetRawPtr(0), SrcArray.GetRawPtr(0), SIZE_T(Num) * SIZE_T(Inner->ElementSize));
        }
        return;
    }
    DestArray.ResetToElements(Num);
    for (int32 Index = 0; Index < Num; ++Index)
    {
        Inner->CopyCompleteValue(DestArray.GetRawPtr(Index), SrcArray.GetRawPtr(Index));
    }
}

void UArrayProperty::ClearValueOfKind(void* Data) const
{
    // Clearing and destroying do the same work: destroy every element and give up the storage.
    FScriptArrayHelper(this, Data).EmptyAndFree();
}

void UArrayProperty::DestroyValueOfKind(void* Data) const
{
    FScriptArrayHelper(this, Data).EmptyAndFree();
}

void UArrayProperty::InitValueOfKind(void* Data) const
{
    // An all-zero header is an empty array without a block, which is why LinkValueLayout sets
    // CPF_ZeroConstructor.
    FMemory::Memzero(Data, sizeof(FScriptArray));
}

bool UArrayProperty::HasLocalizedValue() const
{
    // The array has a localized value if its element type does or if the array itself is flagged
    // CPF_Localized.
    return Inner->HasLocalizedValue() || HasAnyPropertyFlags(CPF_Localized);
}

void UArrayProperty::ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                                  FSubobjectInstanceGraph* InstanceGraph)
{
    // Nothing is done unless elements may hold instanced references. Each element is paired with
    // the same index of the default array, or with no default when that array is shorter.
    if (Data == nullptr || !Inner->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference))
    {
        return;
    }
    FScriptArrayHelper ArrayHelper(this, Data);
    const FScriptArray* DefaultArray = static_cast<const FScriptArray*>(DefaultData);
    for (int32 Index = 0; Index < ArrayHelper.Num(); ++Index)
    {
        const void* DefaultElement = nullptr;
        if (DefaultArray != nullptr && Index < DefaultArray->Num())
        {
            DefaultElement = static_cast<const uint8*>(DefaultArray->GetData()) + int64(Index) * Inner->ElementSize;
        }
        Inner->ReplaceSubobjectsPerInstance(ArrayHelper.GetRawPtr(Index), DefaultElement, Owner, InstanceGraph);
    }
}

bool UArrayProperty::CanHoldStrongReference() const
{
    // Without an Inner property the array is reported as holding no references.
    return Inner != nullptr && Inner->CanHoldStrongReference();
}

bool UArrayProperty::CanHoldWeakReference() const
{
    return Inner != nullptr && Inner->CanHoldWeakReference();
}

bool UArrayProperty::IsSameKindAs(const UProperty* Other) const
{
    if (!UProperty::IsSameKindAs(Other))
    {
        return false;
    }
    const UArrayProperty* OtherArray = static_cast<const UArrayProperty*>(Other);
    // Two arrays are the same kind only when their element properties are also the same kind; a
    // missing Inner never matches.
    return Inner != nullptr && Inner->IsSameKindAs(OtherArray->Inner);
}

// ---------------------------------------------------------------------------------------
// Registration and creation from declarations

VT_IMPLEMENT_INTRINSIC_CLASS(UArrayProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UArrayProperty, Inner), FName(TEXT("Inner")));)

namespace
{
// Creates the array property under Outer. When the type names an element type, the element
// property is created under the new array with the same name.
UProperty* CreateArrayProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset,
                               uint64 PropertyFlags)
{
    UArrayProperty* Property = new (Outer, Name, RF_Public) UArrayProperty(FObjectInitializer(), EC_CppProperty,
                                                                            Offset, PropertyFlags);
    if (Type.Inner != nullptr)
    {
        // Element flags follow the array's editing and copying flags; the element lives at 0.
        CreatePropertyOfType(Property, Name, *Type.Inner, 0, PropertyFlags & ~uint64(CPF_ComputedFlags), 1);
    }
    return Property;
}

// Ties EPropertyKind::Array to CreateArrayProperty.
FPropertyCreatorRegistrant GArrayPropertyCreator(EPropertyKind::Array, &CreateArrayProperty);
} // namespace
