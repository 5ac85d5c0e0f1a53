// Tagged property lists: the tag record, the writer (values that differ from the defaults)
// and the reader with its matching, renames and conversions of values whose kind changed.
#include "UObject/PropertyHeader.h"

#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/LoadErrors.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/PropertyObject.h"
#include "UObject/PropertyString.h"
#include "UObject/SavedPropertyTag.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogTaggedProperties, Log, VeryVerbose);

namespace
{
// Tag type names compared for every tag, made once.
struct FTagTypeNames
{
    const FName ArrayProperty{TEXT("ArrayProperty")};
    const FName AssetObjectProperty{TEXT("AssetObjectProperty")};
    const FName AssetSubclassOfProperty{TEXT("AssetSubclassOfProperty")};
    const FName BoolProperty{TEXT("BoolProperty")};
    const FName ByteProperty{TEXT("ByteProperty")};
    const FName ClassProperty{TEXT("ClassProperty")};
    const FName IntProperty{TEXT("IntProperty")};
    const FName ObjectProperty{TEXT("ObjectProperty")};
    const FName StrProperty{TEXT("StrProperty")};
    const FName StructProperty{TEXT("StructProperty")};
    const FName TextProperty{TEXT("TextProperty")};
};

const FTagTypeNames& TagTypes()
{
    // Built once on first use, so each FName is made a single time rather than once per tag.
    static const FTagTypeNames Names;
    return Names;
}

// Maps a class name to a map of old property names to new ones. LoadPropertyRenames fills it, and
// it is only read afterwards.
FTaggedPropertyRenames GRenames;
bool GRenamesLoaded = false;

// The text after Key in Line up to the next separator; empty when Key is absent.
FString ParseField(const FString& Line, const TCHAR* Key)
{
    const int32 At = Line.Find(Key);
    if (At == INDEX_NONE)
    {
        return FString();
    }
    // Example: for Line "(ClassName=Foo,OldPropertyName=A)" and Key "ClassName=", Rest starts at
    // "Foo,Old..." and the loop stops at the comma, giving "Foo".
    FString Rest = Line.Mid(At + FString(Key).Len());
    int32 End = 0;
    while (End < Rest.Len())
    {
        const TCHAR C = Rest[End];
        if (C == TEXT(',') || C == TEXT(')') || C == TEXT('"') || C == TEXT(' ') || C == TEXT('\t'))
        {
            break;
        }
        ++End;
    }
    return Rest.Left(End);
}

UEnum* FindEnumForTag(UStruct* DefaultsStruct, FName EnumName)
{
    // An enumeration owned by the defaults structure wins over one of the same name found in any
    // package.
    UEnum* Enum = DefaultsStruct ? DefaultsStruct->FindEnumByName(EnumName) : nullptr;
    if (Enum == nullptr)
    {
        Enum = FindObject<UEnum>(ANY_PACKAGE, *EnumName.ToString());
    }
    return Enum;
}

// A byte value stored under Tag: an enumerator name when the tag names an enumeration, one
// byte otherwise.
uint8 ReadByteValue(FArchive& Ar, const FPropertyHeader& Tag, UStruct* DefaultsStruct)
{
    // With no enumeration name, the value was saved as a raw byte.
    if (Tag.EnumName.IsNone())
    {
        uint8 Value = 0;
        Ar << Value;
        return Value;
    }
    FName ValueName;
    Ar << ValueName;
    UEnum* Enum = FindEnumForTag(DefaultsStruct, Tag.EnumName);
    if (Enum == nullptr)
    {
        // The name has already been read even when its enumeration cannot be found, so the stream
        // stays aligned and the value becomes 0.
        return 0;
    }
    Ar.Preload(Enum);
    uint8 Value = uint8(Enum->IndexOfName(ValueName));
    // An index at or past the enumerator count is clamped to the last enumerator; this includes a
    // negative index wrapped by the uint8 cast. With 4 enumerators, 9 becomes 3.
    if (Value >= Enum->NumEnums() && Enum->NumEnums() > 0)
    {
        Value = uint8(Enum->NumEnums() - 1);
    }
    return Value;
}

bool IsAssetType(FName Type)
{
    return Type == TagTypes().AssetObjectProperty || Type == TagTypes().AssetSubclassOfProperty;
}

bool IsObjectType(FName Type)
{
    return Type == TagTypes().ObjectProperty || Type == TagTypes().ClassProperty;
}

// The conversions a value stored as TagType can take into one value of Property, beyond the
// property's own form: strings into texts, texts into strings, asset pointers into object
// references and back.
enum class EValueConversion
{
    None,
    StringToText,
    TextToString,
    AssetToObject,
    ObjectToAsset,
};

EValueConversion FindValueConversion(FName TagType, const UProperty* Property)
{
    // The string and text checks come first and test the property's class. The asset and object
    // checks need the tag type and the property's tag type to fall in opposite families.
    const FName PropertyType = Property->GetTagTypeName();
    if (TagType == TagTypes().StrProperty && Cast<UTextProperty>(Property))
    {
        return EValueConversion::StringToText;
    }
    if (TagType == TagTypes().TextProperty && Cast<UStrProperty>(Property))
    {
        return EValueConversion::TextToString;
    }
    if (IsAssetType(TagType) && IsObjectType(PropertyType) && Cast<UObjectPropertyBase>(Property))
    {
        return EValueConversion::AssetToObject;
    }
    if (IsObjectType(TagType) && IsAssetType(PropertyType) && Cast<UObjectPropertyBase>(Property))
    {
        return EValueConversion::ObjectToAsset;
    }
    return EValueConversion::None;
}

// Reads one value stored in the other form of Conversion into Element of Property.
void ReadConvertedValue(FArchive& Ar, EValueConversion Conversion, const UProperty* Property, void* Element)
{
    switch (Conversion)
    {
    case EValueConversion::StringToText:
    {
        FString Text;
        Ar << Text;
        *static_cast<FText*>(Element) = FText::FromString(Text);
        break;
    }
    case EValueConversion::TextToString:
    {
        FText Text;
        Ar << Text;
        *static_cast<FString*>(Element) = Text.MakeSourceString();
        break;
    }
    case EValueConversion::AssetToObject:
    {
        FAssetPtr Asset;
        Ar.SerializeAssetPtr(Asset);
        const UObjectPropertyBase* ObjectProperty = static_cast<const UObjectPropertyBase*>(Property);
        // A freshly read pointer has not tried its path yet: resolve it to a loaded object now.
        UObject* Resolved = Asset.Get();
        if (Resolved == nullptr && !Ar.HasError())
        {
            Resolved = Asset.GetUniqueID().FindTarget();
        }
        // On a read error the element is set to null rather than to whatever was resolved.
        ObjectProperty->SetObjectPropertyValue(Element, Ar.HasError() ? nullptr : Resolved);
        // The stored path may name an object that does not fit the property.
        ObjectProperty->DropMismatchedObject(Element);
        break;
    }
    case EValueConversion::ObjectToAsset:
    {
        UObject* Object = nullptr;
        Ar << Object;
        const UObjectPropertyBase* ObjectProperty = static_cast<const UObjectPropertyBase*>(Property);
        // The full object reference read from the archive is handed to the property through the
        // same setter used for object properties.
        ObjectProperty->SetObjectPropertyValue(Element, Ar.HasError() ? nullptr : Object);
        ObjectProperty->DropMismatchedObject(Element);
        break;
    }
    case EValueConversion::None:
        break;
    }
}

// An array stored with elements of another kind: the count, then each element converted.
// False (the value is skipped) when no conversion fits or the count cannot be right.
bool LoadConvertedArray(FArchive& Ar, const FPropertyHeader& Tag, UArrayProperty* ArrayProperty, void* Element)
{
    const EValueConversion Conversion = FindValueConversion(Tag.ElementTypeName, ArrayProperty->Inner);
    if (Conversion == EValueConversion::None)
    {
        return false;
    }
    int32 Count = 0;
    Ar << Count;
    // Every stored element takes at least one byte of the value.
    if (Ar.HasError() || Count < 0 || int64(Count) > int64(Tag.Size) - int64(sizeof(int32)))
    {
        return false;
    }
    FScriptArrayHelper ArrayHelper(ArrayProperty, Element);
    // The array is resized to Count before reading. If a read error stops the loop, the remaining
    // elements keep their reset state.
    ArrayHelper.ResetToElements(Count);
    for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
    {
        ReadConvertedValue(Ar, Conversion, ArrayProperty->Inner, ArrayHelper.GetRawPtr(Index));
    }
    return true;
}
} // namespace

void LoadPropertyRenames()
{
    // Runs at most once after configuration exists. The flag is set before the section is read, so
    // a missing section is not retried. A call made before GConfig exists returns without setting
    // the flag, so a later call tries again.
    if (GRenamesLoaded || GConfig == nullptr)
    {
        return;
    }
    GRenamesLoaded = true;
    TArray<FString> Lines;
    if (!GConfig->GetSectionLines(TEXT("/Script/Engine.Engine"), Lines, GEngineIniPath))
    {
        return;
    }
    const FString KeyPrefix(TEXT("TaggedPropertyRedirects="));
    for (const FString& Line : Lines)
    {
        if (!Line.StartsWith(KeyPrefix, ESearchCase::IgnoreCase))
        {
            continue;
        }
        const FString ClassName = ParseField(Line, TEXT("ClassName="));
        const FString OldName = ParseField(Line, TEXT("OldPropertyName="));
        const FString NewName = ParseField(Line, TEXT("NewPropertyName="));
        // Lines lacking any of the three fields are dropped rather than added with an empty name.
        if (ClassName.IsEmpty() || OldName.IsEmpty() || NewName.IsEmpty())
        {
            continue;
        }
        // A later line with the same class and old name replaces the earlier new name.
        GRenames.FindOrAdd(FName(*ClassName)).Add(FName(*OldName), FName(*NewName));
    }
}

const FTaggedPropertyRenames& GetTaggedPropertyRedirects()
{
    return GRenames;
}

// Size starts at 0 and the writer fills it in after the value is written. Only the extra field
// matching the property's kind is set.
FPropertyHeader::FPropertyHeader(const UProperty* Property, int32 InIndex, const void* Element)
    : Type(Property->GetTagTypeName()), Name(Property->GetFName()), Size(0), ArrayIndex(InIndex)
{
    if (const UStructProperty* StructProperty = Cast<UStructProperty>(Property))
    {
        StructName = StructProperty->Struct ? StructProperty->Struct->GetFName() : FName();
    }
    else if (const UByteProperty* ByteProperty = Cast<UByteProperty>(Property); ByteProperty && ByteProperty->Enum)
    {
        EnumName = ByteProperty->Enum->GetFName();
    }
    else if (const UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property))
    {
        ElementTypeName = ArrayProperty->Inner ? ArrayProperty->Inner->GetTagTypeName() : FName();
    }
    else if (const UBoolProperty* BoolProperty = Cast<UBoolProperty>(Property))
    {
        // A bool's value travels in the tag itself, so its value body is empty.
        BoolVal = BoolProperty->GetPropertyValue(Element) ? 1 : 0;
    }
}

FArchive& operator<<(FArchive& Ar, FPropertyHeader& Tag)
{
    Ar << Tag.Name;
    // A None name ends a property list, so nothing else follows it.
    if (Tag.Name.IsNone() || Ar.HasError())
    {
        return Ar;
    }
    Ar << Tag.Type;
    if (!Ar.IsLoading())
    {
        // Recorded just before Size is written, so SaveTagged can seek back and patch in the real
        // size once the value has been written.
        Tag.SizePosition = int32(Ar.GetPosition());
    }
    Ar << Tag.Size << Tag.ArrayIndex;
    if (Tag.Type == TagTypes().StructProperty)
    {
        Ar << Tag.StructName;
    }
    else if (Tag.Type == TagTypes().BoolProperty)
    {
        Ar << Tag.BoolVal;
    }
    else if (Tag.Type == TagTypes().ByteProperty)
    {
        Ar << Tag.EnumName;
    }
    else if (Tag.Type == TagTypes().ArrayProperty && Ar.GetPackageFileVersion() >= VER_ARRAY_TAG_ELEMENT_TYPE)
    {
        Ar << Tag.ElementTypeName;
    }
    return Ar;
}

void FPropertyHeader::SerializeTaggedValue(FArchive& Ar, UProperty* Property, void* Element, int32 MaxReadSize,
                                           const void* Defaults) const
{
    // The tag already carries a bool's value, so nothing is read or written here. Loading only
    // copies BoolVal into the element.
    if (UBoolProperty* BoolProperty = Cast<UBoolProperty>(Property))
    {
        if (Ar.IsLoading())
        {
            BoolProperty->SetPropertyValue(Element, BoolVal != 0);
        }
        return;
    }
    // The archive's current property is switched for this item and then restored, so nested
    // serialization sees this property and the caller gets its own back afterwards.
    UField* Saved = Ar.GetCurrentProperty();
    Ar.SetCurrentProperty(Property);
    Property->SerializeItem(Ar, Element, MaxReadSize, Defaults);
    Ar.SetCurrentProperty(Saved);
}

void UStruct::SerializeInstanceTagged(FArchive& Ar, void* Data, UStruct* DefaultsStruct, const void* Defaults,
                                      UObject* BreakRecursion)
{
    SerializeTaggedProperties(Ar, static_cast<uint8*>(Data), DefaultsStruct, static_cast<const uint8*>(Defaults),
                              BreakRecursion);
}

namespace
{
void SaveTagged(UStruct* Struct, FArchive& Ar, uint8* Data, UStruct* DefaultsStruct, const uint8* Defaults)
{
    UScriptStruct* DefaultsScript = Cast<UScriptStruct>(DefaultsStruct);
    // Atomic structures are written whole: their elements get no default to write a delta against.
    const bool bAtomic = DefaultsScript && DefaultsScript->HasAnyStructFlags(STRUCT_Atomic);
    const bool bIsClass = Struct->IsA(UClass::StaticClass());
    for (UProperty* Property = Struct->PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        if (!Property->TakesPartInSerialization(Ar))
        {
            continue;
        }
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
        {
            void* Value = Property->ContainerPtrToValuePtr<void>(Data, Index);
            const void* Default = nullptr;
            // A default is used only when the defaults structure is large enough to hold this
            // property; otherwise Default stays null.
            if (Defaults && !(DefaultsStruct && DefaultsStruct->InstanceSize < Property->Offset + Property->GetSize()))
            {
                Default = Property->ContainerPtrToValuePtr<void>(Defaults, Index);
            }
            // Elements equal to their default are left out. A no-delta archive writes everything,
            // and outside classes a missing default forces the write.
            const bool bWrite = Ar.IsNoDelta() || (!bIsClass && Default == nullptr) ||
                                !Property->Identical(Value, Default, Ar.GetPortFlags());
            if (!bWrite)
            {
                continue;
            }
            FPropertyHeader Tag(Property, Index, Value);
            // The tag goes out with Size 0, and its position is kept in SizePosition.
            Ar << Tag;
            const int64 ValueStart = Ar.GetPosition();
            Tag.SerializeTaggedValue(Ar, Property, Value, 0, bAtomic ? nullptr : Default);
            Tag.Size = int32(Ar.GetPosition() - ValueStart);
            // A zero-size value, such as a bool whose value lives in the tag, keeps the stored 0.
            // Otherwise the archive seeks back, overwrites the size and returns to the end.
            if (Tag.Size > 0)
            {
                const int64 End = Ar.GetPosition();
                Ar.Seek(Tag.SizePosition);
                Ar << Tag.Size;
                Ar.Seek(End);
            }
        }
    }
    // A None name marks the end of the list for the reader.
    FName End;
    Ar << End;
}

// The next property after Property along the chain that this archive serializes.
UProperty* NextSerialized(FArchive& Ar, UProperty* Property)
{
    Property = Property ? Property->NextInPropertyChain : nullptr;
    while (Property && !Property->TakesPartInSerialization(Ar))
    {
        Property = Property->NextInPropertyChain;
    }
    return Property;
}

// Tries the structure and then each super structure in turn. The first rename found for the tag's
// name wins, and a tag with no rename keeps its name.
void ApplyRename(UStruct* Struct, FPropertyHeader& Tag)
{
    LoadPropertyRenames();
    const FTaggedPropertyRenames& Renames = GetTaggedPropertyRedirects();
    for (UStruct* Check = Struct; Check; Check = Check->GetSuperStruct())
    {
        if (const TMap<FName, FName>* ForStruct = Renames.Find(Check->GetFName()))
        {
            if (const FName* NewName = ForStruct->Find(Tag.Name))
            {
                Tag.Name = *NewName;
                return;
            }
        }
    }
}

// Reads the value under Tag into Element of Property when a rule applies; false to skip.
bool LoadValue(FArchive& Ar, const FPropertyHeader& Tag, UProperty* Property, void* Element, UStruct* DefaultsStruct)
{
    // Rules are tried in order and the first that applies reads the value. The order is: string
    // into name, string and text swaps, byte into int, asset and object swaps, int into bool,
    // mismatched structures, then the property's own form.
    const FName PropertyType = Property->GetTagTypeName();
    if (Tag.Type == TagTypes().StrProperty && Cast<UNameProperty>(Property))
    {
        FString Text;
        Ar << Text;
        *static_cast<FName*>(Element) = FName(*Text);
        return true;
    }
    const EValueConversion Conversion = FindValueConversion(Tag.Type, Property);
    if (Conversion == EValueConversion::StringToText || Conversion == EValueConversion::TextToString)
    {
        ReadConvertedValue(Ar, Conversion, Property, Element);
        return true;
    }
    // A byte saved where an int property now stands widens to int32. When the tag names an
    // enumeration, the enumerator's index is used.
    if (Tag.Type == TagTypes().ByteProperty && PropertyType == TagTypes().IntProperty)
    {
        *static_cast<int32*>(Element) = int32(ReadByteValue(Ar, Tag, DefaultsStruct));
        return true;
    }
    if (Conversion != EValueConversion::None)
    {
        ReadConvertedValue(Ar, Conversion, Property, Element);
        return true;
    }
    if (Tag.Type == TagTypes().IntProperty && Cast<UBoolProperty>(Property))
    {
        int32 Value = 0;
        Ar << Value;
        Cast<UBoolProperty>(Property)->SetPropertyValue(Element, Value != 0);
        return true;
    }
    UStructProperty* StructProperty = Cast<UStructProperty>(Property);
    // A structure property whose tag type or structure name differs is read only through the
    // structure's native SerializeFromMismatchedTag. Without that support the value is skipped.
    if (StructProperty && StructProperty->Struct &&
        (Tag.Type != PropertyType || Tag.StructName != StructProperty->Struct->GetFName()))
    {
        UScriptStruct* Struct = StructProperty->Struct;
        if (!Struct->HasAnyStructFlags(STRUCT_SerializeFromMismatchedTag) || Struct->GetNativeOps() == nullptr)
        {
            return false;
        }
        return Struct->GetNativeOps()->SerializeFromMismatchedTag(FSavedPropertyTag(Tag.Type, Tag.EnumName), Ar,
                                                                  Element);
    }
    // Any other change of type has no conversion, so the value is skipped.
    if (Tag.Type != PropertyType)
    {
        return false;
    }
    if (UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property))
    {
        // A None element type from older data counts as matching and falls through to the normal
        // read.
        if (!Tag.ElementTypeName.IsNone() && ArrayProperty->Inner &&
            Tag.ElementTypeName != ArrayProperty->Inner->GetTagTypeName())
        {
            return LoadConvertedArray(Ar, Tag, ArrayProperty, Element);
        }
    }
    if (!Property->TakesPartInSerialization(Ar))
    {
        return false;
    }
    // When tag and property disagree on having an enumeration, the value is read in the tag's
    // form. A stored name becomes an index, and a raw byte is taken as it is when only the
    // property has an enumeration.
    if (UByteProperty* ByteProperty = Cast<UByteProperty>(Property);
        ByteProperty && (Tag.EnumName.IsNone() != (ByteProperty->Enum == nullptr)))
    {
        *static_cast<uint8*>(Element) = ReadByteValue(Ar, Tag, DefaultsStruct);
        return true;
    }
    // Tag.Size bounds how much the property may read.
    Tag.SerializeTaggedValue(Ar, Property, Element, Tag.Size, nullptr);
    return true;
}

void LoadTagged(UStruct* Struct, FArchive& Ar, uint8* Data, UStruct* DefaultsStruct)
{
    // Current and Remaining track where the next tag is expected. Tags normally follow the
    // property chain, with each property taking up to ArrayDim tags.
    UProperty* Current = Struct->PropertyChain;
    int32 Remaining = Current ? Current->ArrayDim : 0;
    bool bAdvance = false;
    const int64 TotalSize = Ar.GetTotalSize();
    while (!Ar.HasError())
    {
        FPropertyHeader Tag;
        Ar << Tag;
        if (Tag.Name.IsNone() || Ar.HasError())
        {
            break;
        }
        const int64 Start = Ar.GetPosition();
        // A negative size, or one running past the end of an archive of known size, fails the
        // whole load instead of seeking into unrelated data. A negative TotalSize means the size
        // is unknown, and only the sign is checked.
        if (Tag.Size < 0 || (TotalSize >= 0 && Start >= 0 && Start + Tag.Size > TotalSize))
        {
            VT_LOG(LogTaggedProperties, Error,
                   TEXT("Tagged property %s of %s has size %d, beyond the end of %s; the load fails"),
                   *Tag.Name.ToString(), *Struct->GetName(), Tag.Size, *Ar.GetDebugName());
            Ar.SetError();
            return;
        }
        // Example: for a property with ArrayDim 3, Remaining starts at 3, and each tag after a
        // stored one counts it down. After three stored elements, the fourth tag is checked
        // against the next serialized property.
        if (bAdvance)
        {
            if (--Remaining <= 0)
            {
                Current = NextSerialized(Ar, Current);
                bAdvance = false;
                Remaining = Current ? Current->ArrayDim : 0;
            }
        }
        // On a miss, the search runs from Current to the end of the chain, then wraps from the
        // start up to Current, so tags out of order are still found. No match leaves Current null
        // and the value is skipped.
        if (Current == nullptr || Current->GetFName() != Tag.Name)
        {
            // Renames from configuration apply only to save-game archives.
            if (Ar.IsSaveGame())
            {
                ApplyRename(Struct, Tag);
            }
            UProperty* Found = nullptr;
            for (UProperty* Check = Current; Check && !Found; Check = Check->NextInPropertyChain)
            {
                Found = Check->GetFName() == Tag.Name ? Check : nullptr;
            }
            for (UProperty* Check = Struct->PropertyChain; Check && Check != Current && !Found;
                 Check = Check->NextInPropertyChain)
            {
                Found = Check->GetFName() == Tag.Name ? Check : nullptr;
            }
            Current = Found;
            if (Current)
            {
                Remaining = Current->ArrayDim;
            }
        }
        if (Current && Tag.Type == TagTypes().StructProperty)
        {
            // A structure saved under an old name reads into the structure it was renamed to.
            if (UStructProperty* StructProperty = Cast<UStructProperty>(Current); StructProperty && StructProperty->Struct)
            {
                const FName Redirected = GetActiveStructRedirect(Tag.StructName);
                // The tag's structure name is replaced only when the redirect leads to this
                // property's own structure, so LoadValue's name comparison then passes.
                if (!Redirected.IsNone() && Redirected == StructProperty->Struct->GetFName())
                {
                    Tag.StructName = Redirected;
                }
            }
        }
        bool bStored = false;
        // Editor-only properties, and array indices outside 0 to ArrayDim-1, are skipped without
        // being read.
        if (Current && !Current->HasAnyPropertyFlags(CPF_EditorOnly) && Tag.ArrayIndex >= 0 &&
            Tag.ArrayIndex < Current->ArrayDim)
        {
            void* Element = Current->ContainerPtrToValuePtr<void>(Data, Tag.ArrayIndex);
            bStored = LoadValue(Ar, Tag, Current, Element, DefaultsStruct);
        }
        if (Ar.HasError())
        {
            VT_LOG(LogTaggedProperties, Error, TEXT("Reading tagged property %s of %s failed in %s"),
                   *Tag.Name.ToString(), *Struct->GetName(), *Ar.GetDebugName());
            return;
        }
        // After a stored value the archive stays where the property's read ended, and the next tag
        // is read from there.
        if (bStored)
        {
            bAdvance = true;
            continue;
        }
        bAdvance = false;
        // A skipped value is stepped over using its stored size. The seek only ever moves forward.
        if (Start + Tag.Size > Ar.GetPosition())
        {
            Ar.Seek(Start + Tag.Size);
        }
    }
}
} // namespace

void UStruct::SerializeTaggedProperties(FArchive& Ar, uint8* Data, UStruct* DefaultsStruct, const uint8* Defaults,
                                        const UObject* BreakRecursion)
{
    (void)BreakRecursion;
    if (Ar.IsLoading())
    {
        LoadTagged(this, Ar, Data, DefaultsStruct);
    }
    else
    {
        SaveTagged(this, Ar, Data, DefaultsStruct, Defaults);
    }
}

namespace
{
// Serializes, with their defaults, the elements that differ from them; without defaults the
// instance is serialized whole. Reader and writer make the same choices, so nothing marks
// which elements were written.
void SerializeUntaggedDelta(UStruct* Struct, FArchive& Ar, uint8* Data, const uint8* DefaultData,
                            UStruct* DefaultStruct)
{
    if (DefaultData == nullptr || DefaultStruct == nullptr)
    {
        Struct->SerializeInstanceUntagged(Ar, Data);
        return;
    }
    for (UProperty* Property = Struct->PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        if (!Property->TakesPartInSerialization(Ar))
        {
            continue;
        }
        // A default object whose class ends before this property supplies no default for it, so
        // Identical and SerializeItem get nullptr.
        const bool bDefaultFits = DefaultStruct->InstanceSize >= Property->Offset + Property->GetSize();
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
        {
            void* Value = Property->ContainerPtrToValuePtr<void>(Data, Index);
            const void* Default = bDefaultFits ? Property->ContainerPtrToValuePtr<void>(DefaultData, Index) : nullptr;
            if (Property->Identical(Value, Default, Ar.GetPortFlags()))
            {
                continue;
            }
            UField* Saved = Ar.GetCurrentProperty();
            Ar.SetCurrentProperty(Property);
            Property->SerializeItem(Ar, Value, 0, Default);
            Ar.SetCurrentProperty(Saved);
        }
    }
}

// The form of an object's script properties, chosen by the archive.
void SerializeObjectProperties(UObject* Object, FArchive& Ar, UStruct* DefaultsStruct)
{
    UClass* Class = Object->GetClass();
    uint8* Data = reinterpret_cast<uint8*>(Object);
    // Loading and saving use the tagged form unless the archive asks for binary. Other archives
    // with port flags write the elements that differ from the archetype, and the rest serialize
    // the instance whole.
    if ((Ar.IsLoading() || Ar.IsSaving()) && !Ar.WantBinaryPropertySerialization())
    {
        UObject* Archetype = Object->GetArchetype();
        Class->SerializeInstanceTagged(Ar, Data, DefaultsStruct, Archetype);
    }
    else if (Ar.GetPortFlags() != 0)
    {
        UObject* Archetype = Object->GetArchetype();
        SerializeUntaggedDelta(Class, Ar, Data, reinterpret_cast<const uint8*>(Archetype),
                               Archetype ? Archetype->GetClass() : nullptr);
    }
    else
    {
        Class->SerializeInstanceUntagged(Ar, Data);
    }
}
} // namespace

void UObject::SerializeScriptProperties(FArchive& Ar)
{
    // The start and end marks bracket the whole serialization, and the defaults bracket sits
    // inside them.
    Ar.MarkSerializeStart(this);
    const bool bDefaults = HasAnyFlags(RF_ClassDefaultObject);
    if (bDefaults)
    {
        Ar.StartSerializingDefaults();
    }
    UClass* Class = GetClass();
    // A class default object uses its class's super class as the defaults structure; any other
    // object uses its own class.
    SerializeObjectProperties(this, Ar, bDefaults ? Class->GetSuperClass() : Class);
    if (bDefaults)
    {
        Ar.StopSerializingDefaults();
    }
    Ar.MarkSerializeEnd(this);
}

void UClass::SerializeDefaultObject(UObject* Object, FArchive& Ar)
{
    const bool bDefaults = Object->HasAnyFlags(RF_ClassDefaultObject);
    if (bDefaults)
    {
        Ar.StartSerializingDefaults();
    }
    // The super class is passed as the defaults structure whether or not Object is a class default
    // object. Only the defaults bracket depends on the flag.
    SerializeObjectProperties(Object, Ar, GetSuperClass());
    if (bDefaults)
    {
        Ar.StopSerializingDefaults();
    }
}
