// The property kinds whose value refers to another object: raw pointers (object, class),
// weak pointers, lazy pointers (found again by unique GUID), asset pointers (found again by
// path; object and class forms) and interface references. The first five share
// UObjectPropertyBase, which turns every value form into a plain object pointer and back, so
// text export and import, comparison and network transfer are written once.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/AssetPtr.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/PropertyBase.h"
#include "UObject/WeakObjectPtr.h"

// Only used by pointer in declarations here, so forward declarations suffice.
class FOutputDevice;
class UPackageMap;

// An interface reference: the object and the address of its interface part.
struct FScriptInterface
{
    // The referenced object. Null means the reference is empty.
    UObject* ObjectPointer = nullptr;
    // Address of the interface part inside ObjectPointer. It can hold a leftover value while
    // ObjectPointer is null, so read it through GetInterface.
    void* InterfacePointer = nullptr;

    UObject* GetObject() const { return ObjectPointer; }
    // Guards against a leftover address: with no object the interface reads as null. For example,
    // SetInterface(p) on an empty value still gives GetInterface() == nullptr.
    void* GetInterface() const { return ObjectPointer != nullptr ? InterfacePointer : nullptr; }
    // Setting null also clears the interface address. Setting a non-null object keeps the previous
    // InterfacePointer, so SetInterface must follow to match the new object.
    void SetObject(UObject* InObject)
    {
        ObjectPointer = InObject;
        if (InObject == nullptr)
        {
            InterfacePointer = nullptr;
        }
    }
    // Does not look at ObjectPointer. The pair is consistent only when the caller sets both in
    // turn.
    void SetInterface(void* InInterface) { InterfacePointer = InInterface; }
};

// ---------------------------------------------------------------------------------------

class UObjectPropertyBase : public UProperty
{
public:
    // Flagged abstract, so values are described only by its subclasses. Each subclass supplies
    // ReadReferencedObject and WriteReferencedObject for its own storage form, and the shared
    // operations below work through that pair.
    VT_DECLARE_CLASS(UObjectPropertyBase, UProperty, CLASS_Abstract | CLASS_Intrinsic, CASTCLASS_UObjectPropertyBase,
                     "/Script/CoreUObject", "Engine")

    // Every referenced object must be of this class or a descendant.
    UClass* PropertyClass = nullptr;
    // Reports the type objects this property refers to.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    explicit UObjectPropertyBase(const FObjectInitializer& ObjectInitializer);
    // InClass is the class that referenced objects must fit. A mismatch is what
    // DropMismatchedObject and ParseObjectReferenceText test against.
    UObjectPropertyBase(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                        UClass* InClass);

    virtual void Serialize(FArchive& Ar) override;

    // Written once over the objects the values resolve to. The lazy and asset kinds override it
    // with their own comparison.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // One network form for all storage forms: the object is read through ReadReferencedObject on
    // save and written back through WriteReferencedObject on load.
    virtual bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data,
                                   TArray<uint8>* MetaData = nullptr) const override;
    // Shared by the object, class, weak and lazy kinds. The asset kinds override text export and
    // import.
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // Reads the reference text with ParseObjectReferenceText and stores the found object through
    // WriteReferencedObject. The class and asset kinds override it.
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual bool IsSameKindAs(const UProperty* Other) const override;
    // Swaps every set element's reference to a template subobject for the owner's own instance.
    virtual void ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                              FSubobjectInstanceGraph* InstanceGraph) override;

    // ---- added virtual operations, in slot order ----

    // The object the value refers to (lazy and asset values may resolve and update themselves).
    virtual UObject* ReadReferencedObject(const void* Value) const;
    // Stores Object in the kind's own form: raw pointer, weak pointer, lazy pointer or asset
    // pointer.
    virtual void WriteReferencedObject(void* Value, UObject* Object) const;
    // Whether a private object of another package may be imported.
    virtual bool AcceptsForeignPrivateObjects() const;
    // Sets the value to null when its object does not fit PropertyClass.
    virtual void DropMismatchedObject(void* Value) const;

    // Non-virtual aliases of the virtual pair. Callers get the right storage form without knowing
    // which kind they hold.
    UObject* GetObjectPropertyValue(const void* Value) const { return ReadReferencedObject(Value); }
    void SetObjectPropertyValue(void* Value, UObject* Object) const { WriteReferencedObject(Value, Object); }

    // Reads "None", a path, or ClassName'Path' and finds the object (of RequiredClass).
    // False when nothing fitting was found; Buffer becomes null when no token was readable.
    static bool ParseObjectReferenceText(const UProperty* Property, UObject* OwnerObject, UClass* RequiredClass,
                                         uint32 PortFlags, const TCHAR*& Buffer, UObject*& OutObject);
    // Finds the object named by Text as the import of Property into Owner.
    static UObject* FindImportedObject(const UProperty* Property, UObject* OwnerObject, UClass* ObjectClass,
                                       UClass* RequiredMetaClass, const TCHAR* Text, uint32 PortFlags = 0);

protected:
    // The object text of one element (object, class, weak and lazy kinds).
    static void ExportObjectText(FString& ValueStr, UObject* Object, UObject* Parent, uint32 PortFlags,
                                 UObject* ExportRootScope);
    // Shared transfer of the weak, lazy and asset forms: runs DropMismatchedObject when the
    // archive loads or rewrites references and the object changed.
    void DropIfChanged(FArchive& Ar, void* Value, UObject* Before) const;
};

// The raw-pointer kind. In this file it and UInterfaceProperty are the ones that report strong
// references and emit reference tokens.
class UObjectProperty : public UObjectPropertyBase
{
public:
    VT_DECLARE_CLASS(UObjectProperty, UObjectPropertyBase, CLASS_Intrinsic, CASTCLASS_UObjectProperty,
                     "/Script/CoreUObject", "Engine")

    explicit UObjectProperty(const FObjectInitializer& ObjectInitializer);
    // Takes the required class directly. UClassProperty's own constructor takes a meta class
    // instead.
    UObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                    UClass* InClass);

    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual FName GetTagTypeName() const override;
    virtual int32 GetValueAlignment() const override;
    // Raw pointers are reported as strong references. The weak, lazy and asset kinds report weak
    // ones through CanHoldWeakReference instead.
    virtual bool CanHoldStrongReference() const override;
    // Registers the value with OwnerClass's reference information. BaseOffset is the offset of the
    // enclosing value within the owner.
    virtual void EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const override;

    // Reads the stored pointer as it is, with no resolving step.
    virtual UObject* ReadReferencedObject(const void* Value) const override;
    virtual void WriteReferencedObject(void* Value, UObject* Object) const override;
};

// Stored like UObjectProperty as a raw pointer, but the object referred to is a class constrained
// further by MetaClass. Only ImportText, Serialize, the type names and IsSameKindAs are
// overridden, so copying, comparison and network transfer come from the parents.
class UClassProperty : public UObjectProperty
{
public:
    VT_DECLARE_CLASS(UClassProperty, UObjectProperty, CLASS_Intrinsic, CASTCLASS_UClassProperty,
                     "/Script/CoreUObject", "Engine")

    // Every referenced class must be this class or a descendant.
    UClass* MetaClass = nullptr;
    // Reports the type objects this property refers to.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    explicit UClassProperty(const FObjectInitializer& ObjectInitializer);
    // Takes only the meta class, with no separate argument for PropertyClass.
    UClassProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                   UClass* InMetaClass);

    virtual void Serialize(FArchive& Ar) override;
    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    // Overridden so imported text can also be checked against MetaClass, the RequiredMetaClass of
    // FindImportedObject.
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual bool IsSameKindAs(const UProperty* Other) const override;
};

// The value is a weak pointer. Reading it never keeps the object alive, and an object that no
// longer exists reads as null.
class UWeakObjectProperty : public UObjectPropertyBase
{
public:
    VT_DECLARE_CLASS(UWeakObjectProperty, UObjectPropertyBase, CLASS_Intrinsic, CASTCLASS_UWeakObjectProperty,
                     "/Script/CoreUObject", "Engine")

    explicit UWeakObjectProperty(const FObjectInitializer& ObjectInitializer);
    UWeakObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                        UClass* InClass);

    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual FName GetTagTypeName() const override;
    virtual int32 GetValueAlignment() const override;
    // Reports that values hold weak references instead of strong ones.
    virtual bool CanHoldWeakReference() const override;

    // Resolves the stored weak pointer, so a destroyed target gives null.
    virtual UObject* ReadReferencedObject(const void* Value) const override;
    virtual void WriteReferencedObject(void* Value, UObject* Object) const override;
};

// The value is a lazy pointer that finds its object again by unique GUID. Reading may resolve and
// update the stored value.
class ULazyObjectProperty : public UObjectPropertyBase
{
public:
    VT_DECLARE_CLASS(ULazyObjectProperty, UObjectPropertyBase, CLASS_Intrinsic, CASTCLASS_ULazyObjectProperty,
                     "/Script/CoreUObject", "Engine")

    explicit ULazyObjectProperty(const FObjectInitializer& ObjectInitializer);
    ULazyObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                        UClass* InClass);

    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    // Overridden rather than using the base comparison of resolved objects.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual FName GetTagTypeName() const override;
    virtual int32 GetValueAlignment() const override;
    virtual bool CanHoldWeakReference() const override;

    virtual UObject* ReadReferencedObject(const void* Value) const override;
    virtual void WriteReferencedObject(void* Value, UObject* Object) const override;
    // Overrides the base answer on importing private objects of another package.
    virtual bool AcceptsForeignPrivateObjects() const override;
};

// The value is an asset pointer that finds its object again by path. This kind has its own text
// form, comparison, destruction and argument passing.
class UAssetObjectProperty : public UObjectPropertyBase
{
public:
    VT_DECLARE_CLASS(UAssetObjectProperty, UObjectPropertyBase, CLASS_Intrinsic, CASTCLASS_UAssetObjectProperty,
                     "/Script/CoreUObject", "Engine")

    explicit UAssetObjectProperty(const FObjectInitializer& ObjectInitializer);
    UAssetObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                         UClass* InClass);

    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    // Asset pointer arguments are passed by reference and never copied by value.
    virtual bool PassesArgumentByReference() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    // ExportObjectText serves only the object, class, weak and lazy kinds, so asset values write
    // their own text.
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    // Among the object-reference kinds, only the asset kinds destroy values. UAssetClassProperty
    // inherits this override.
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual FName GetTagTypeName() const override;
    virtual int32 GetValueAlignment() const override;
    virtual bool CanHoldWeakReference() const override;

    virtual UObject* ReadReferencedObject(const void* Value) const override;
    virtual void WriteReferencedObject(void* Value, UObject* Object) const override;
    // Overrides the base answer on importing private objects of another package, as the lazy kind
    // also does.
    virtual bool AcceptsForeignPrivateObjects() const override;
};

// Same storage, text form and transfer as UAssetObjectProperty. It adds MetaClass and overrides
// only Serialize, GetCPPType and IsSameKindAs.
class UAssetClassProperty : public UAssetObjectProperty
{
public:
    VT_DECLARE_CLASS(UAssetClassProperty, UAssetObjectProperty, CLASS_Intrinsic, CASTCLASS_UAssetClassProperty,
                     "/Script/CoreUObject", "Engine")

    UClass* MetaClass = nullptr;
    // Reports the type objects this property refers to.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    explicit UAssetClassProperty(const FObjectInitializer& ObjectInitializer);
    // Like UClassProperty, the native form takes only the meta class.
    UAssetClassProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                        UClass* InMetaClass);

    virtual void Serialize(FArchive& Ar) override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual bool IsSameKindAs(const UProperty* Other) const override;
};

// Derives from UProperty, not UObjectPropertyBase. It writes its own comparison, serialization,
// network and text forms instead of using the shared object-pointer path.
class UInterfaceProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UInterfaceProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UInterfaceProperty,
                     "/Script/CoreUObject", "Engine")

    UClass* InterfaceClass = nullptr;

    explicit UInterfaceProperty(const FObjectInitializer& ObjectInitializer);
    UInterfaceProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                       UClass* InInterfaceClass);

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
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual int32 GetValueAlignment() const override;
    // Like UObjectProperty, interface references are reported as strong and get reference tokens.
    virtual bool CanHoldStrongReference() const override;
    virtual void EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const override;
    // Overridden for this kind, which has no shared base with the object-reference kinds.
    virtual bool IsSameKindAs(const UProperty* Other) const override;

    // The first class from InterfaceClass up its supers that is native.
    UClass* GetNativeInterface() const;
};
