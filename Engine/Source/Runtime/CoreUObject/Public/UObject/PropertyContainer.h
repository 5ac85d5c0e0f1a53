// The composite property kinds: UArrayProperty (a dynamic array whose elements its Inner
// property describes) and UStructProperty (an embedded value of a script structure), with the
// untyped script array and the working view that array properties use on it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/DefaultPropertiesImport.h"
#include "UObject/PropertyBase.h"

class UScriptStruct;

// The untyped form of TArray: data pointer, count, capacity. Grows and shrinks with the
// same slack rule as every TArray for the element size in question.
class FScriptArray
{
public:
    void* GetData() { return Data; }
    const void* GetData() const { return Data; }
    int32 Num() const { return ArrayNum; }
    int32 Max() const { return ArrayMax; }

    // Adds Count unconstructed elements; returns the old count.
    int32 Add(int32 Count, int32 ElementSize);
    // Removes Count elements at Index (already destroyed); the tail moves down and the
    // capacity shrinks by the slack rule.
    void Remove(int32 Index, int32 Count, int32 ElementSize);
    // Count 0 and storage for exactly Slack elements (none frees it).
    void Empty(int32 Slack, int32 ElementSize);

private:
    void* Data = nullptr;
    int32 ArrayNum = 0;
    int32 ArrayMax = 0;
};

static_assert(sizeof(FScriptArray) == sizeof(TArray<uint8>), "a script array has the layout of TArray");

// A working view over one script array value and its element property.
class FScriptArrayHelper
{
public:
    FScriptArrayHelper(const class UArrayProperty* InProperty, const void* InArray);

    int32 Num() const { return Array->Num(); }
    int32 GetElementSize() const { return ElementSize; }
    uint8* GetRawPtr(int32 Index = 0) { return static_cast<uint8*>(Array->GetData()) + int64(Index) * ElementSize; }

    // Count += Count, new elements constructed; returns the old count.
    int32 AppendElements(int32 Count);
    // Constructs / destroys Count elements from Index.
    void ConstructElements(int32 Index, int32 Count);
    void DestructElements(int32 Index, int32 Count);
    // Destroys all, sizes the storage to exactly Count and appends Count constructed elements.
    void ResetToElements(int32 Count);
    // As ResetToElements, but the new elements stay unconstructed (plain-old-data copies).
    void ResetToUnconstructedElements(int32 Count);
    // Grows to Index + 1 elements when needed; true when it grew.
    bool GrowToIndex(int32 Index);
    void RemoveElements(int32 Index, int32 Count);
    // Destroys all elements and frees the storage.
    void EmptyAndFree();

private:
    const UProperty* Inner;
    FScriptArray* Array;
    int32 ElementSize;
};

class UArrayProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UArrayProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UArrayProperty, "/Script/CoreUObject", "Engine")

    UProperty* Inner = nullptr;
    // Reports the type objects this property refers to.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);
    virtual void EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const override;

    explicit UArrayProperty(const FObjectInitializer& ObjectInitializer);
    // Declaration-code form; the inner property is created afterwards with this property as
    // its outer and arrives through AddCppProperty.
    UArrayProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);

    virtual void Serialize(FArchive& Ar) override;
    virtual void AddCppProperty(UProperty* Property) override;

    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual bool PassesArgumentByReference() const override { return true; }
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // A count read from the archive that is negative or larger than the rest of the archive
    // sets the archive's error flag and leaves the array empty.
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data,
                                   TArray<uint8>* MetaData = nullptr) const override;
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual bool HasLocalizedValue() const override;
    virtual void ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                              FSubobjectInstanceGraph* InstanceGraph) override;
    virtual int32 GetValueAlignment() const override { return int32(alignof(FScriptArray)); }
    virtual bool CanHoldStrongReference() const override;
    virtual bool CanHoldWeakReference() const override;
    virtual bool IsSameKindAs(const UProperty* Other) const override;
};

class UStructProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UStructProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UStructProperty, "/Script/CoreUObject", "Engine")

    UScriptStruct* Struct = nullptr;
    // Reports the type objects this property refers to.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);
    virtual void EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const override;

    explicit UStructProperty(const FObjectInitializer& ObjectInitializer);
    // Declaration-code form: ElementSize is the structure's properties size (unaligned).
    UStructProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                    UScriptStruct* InStruct);

    virtual void Serialize(FArchive& Ar) override;

    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data,
                                   TArray<uint8>* MetaData = nullptr) const override;
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual bool HasLocalizedValue() const override;
    virtual void ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                              FSubobjectInstanceGraph* InstanceGraph) override;
    virtual int32 GetValueAlignment() const override;
    virtual bool CanHoldStrongReference() const override;
    virtual bool CanHoldWeakReference() const override;
    virtual bool IsSameKindAs(const UProperty* Other) const override;

    // True when the value is read and written in the untagged form with this archive.
    bool PrefersUntaggedForm(FArchive& Ar) const;

private:
    // Runs the structure's member preload (nothing for a structure without a linker).
    void PreloadStructMembers() const;
};

