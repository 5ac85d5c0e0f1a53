// The delegate property kinds: a single script delegate (an object and one of its function
// names) and a multicast delegate (a list of such bindings). Both carry the signature
// function that every bound function must match.
#pragma once

#include "CoreTypes.h"
#include "UObject/PropertyBase.h"
#include "UObject/ScriptDelegates.h"

// Only pointers to the signature function are held in this header, so a forward declaration is
// enough.
class UFunction;

// Each value of this kind is laid out as an FScriptDelegate, as GetValueAlignment shows.
// SignatureFunction starts null by its member initializer unless a constructor or Serialize gives
// it a value.
class UDelegateProperty : public UProperty
{
public:
    // Registers the kind as an intrinsic class whose super class is UProperty, with its own cast
    // flag, in the package "/Script/CoreUObject".
    VT_DECLARE_CLASS(UDelegateProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UDelegateProperty, "/Script/CoreUObject",
                     "Engine")

    UFunction* SignatureFunction = nullptr;

    explicit UDelegateProperty(const FObjectInitializer& ObjectInitializer);
    // The form used for native members: InOffset, InFlags and InSignatureFunction are taken as
    // given, and the signature is what ParseDelegateBinding checks bound functions against.
    UDelegateProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                      UFunction* InSignatureFunction);

    // Persists the property object itself. Single values go through SerializeItem instead.
    virtual void Serialize(FArchive& Ar) override;

    // Arguments of this kind are passed to functions by reference rather than copied by value.
    virtual bool PassesArgumentByReference() const override { return true; }
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    // Always an empty string, so no forward declaration is written for this type.
    virtual FString GetCPPTypeForwardDeclaration() const override { return FString(); }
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
    // Count is the number of consecutive values starting at Dest and at Src.
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    // Alignment follows FScriptDelegate, the in-memory form of one value.
    virtual int32 GetValueAlignment() const override { return int32(alignof(FScriptDelegate)); }
    // Reports that a value can hold a weak reference, namely the bound object.
    virtual bool CanHoldWeakReference() const override { return true; }
    virtual bool IsSameKindAs(const UProperty* Other) const override;
};

// Each value is laid out as an FMulticastScriptDelegate, a list of bindings, and every binding in
// it is checked against the same SignatureFunction.
class UMulticastDelegateProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UMulticastDelegateProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UMulticastDelegateProperty,
                     "/Script/CoreUObject", "Engine")

    UFunction* SignatureFunction = nullptr;

    explicit UMulticastDelegateProperty(const FObjectInitializer& ObjectInitializer);
    // Same argument order as the single-delegate form, so both kinds are built the same way from
    // native code.
    UMulticastDelegateProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                               uint64 InFlags, UFunction* InSignatureFunction);

    virtual void Serialize(FArchive& Ar) override;

    // Like the single form, multicast arguments are passed by reference and never copied by value.
    virtual bool PassesArgumentByReference() const override { return true; }
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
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
    // Of the two delegate kinds, only this one overrides destruction. Its value is a list of
    // bindings rather than one binding.
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    // Alignment follows FMulticastScriptDelegate, the in-memory form of one value.
    virtual int32 GetValueAlignment() const override { return int32(alignof(FMulticastScriptDelegate)); }
    virtual bool CanHoldWeakReference() const override { return true; }
    virtual bool IsSameKindAs(const UProperty* Other) const override;

    // The default-properties operations "Add" and "Remove": import one binding and append it
    // (after compacting) or remove every equal binding; the position reached, or null.
    const TCHAR* ImportTextAdd(const TCHAR* Buffer, void* PropertyValue, uint32 PortFlags, UObject* Parent,
                               FOutputDevice* ErrorText) const;
    const TCHAR* ImportTextRemove(const TCHAR* Buffer, void* PropertyValue, uint32 PortFlags, UObject* Parent,
                                  FOutputDevice* ErrorText) const;
};

// Reads "Object.Function" (or, with Parent, a bare function name) into Delegate after
// checking the function against SignatureFunction. Returns the position after the function
// name when an object and a matching function were found, else null (Delegate unbound).
const TCHAR* ParseDelegateBinding(FScriptDelegate& Delegate, UFunction* SignatureFunction, const TCHAR* Buffer,
                                  UObject* Parent, FOutputDevice* ErrorText);
