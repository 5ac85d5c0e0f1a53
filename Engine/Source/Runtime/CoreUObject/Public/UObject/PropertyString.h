// The textual property kinds: UNameProperty (FName), UStrProperty (FString) and
// UTextProperty (FText).
//
// Strings and texts share one text form: plain, or with PORT_Quoted enclosed in double
// quotes with backslash escapes, so that values nested in structure and array texts read
// back with ReadToken. A delimited empty value writes nothing at all.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/PropertyBase.h"

class FText;

class UNameProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UNameProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UNameProperty, "/Script/CoreUObject", "Engine")

    explicit UNameProperty(const FObjectInitializer& ObjectInitializer);
    UNameProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);

    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    // Both name words equal; a null B is None.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    // Plain: the name's text ("None" for None). Delimited: nothing for None, else the text
    // between double quotes, unescaped.
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // A token with dotted names, made a name (added to the name table when new).
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual int32 GetValueAlignment() const override;
};

class UStrProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UStrProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UStrProperty, "/Script/CoreUObject", "Engine")

    explicit UStrProperty(const FObjectInitializer& ObjectInitializer);
    UStrProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);

    virtual bool PassesArgumentByReference() const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    // Case-insensitive comparison; a null B is the empty string.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual int32 GetValueAlignment() const override;
};

class UTextProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UTextProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UTextProperty, "/Script/CoreUObject", "Engine")

    explicit UTextProperty(const FObjectInitializer& ObjectInitializer);
    UTextProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);

    virtual bool PassesArgumentByReference() const override;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    // A null B: A's display string is empty. Otherwise the transient and culture-invariant
    // bits agree and the display strings are equal ignoring case.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // A transient text is never written to a persistent archive: the error text is written
    // in its place and the value itself stays as it is.
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    // The display string in the string form.
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                UObject* Parent, uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    // The string form; the value becomes a culture-invariant text of the string read.
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void DestroyValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    virtual int32 GetValueAlignment() const override;

    // The text written in place of a transient text by persistent saving: the localized
    // "Core.Text" / "Error_SerializationFailure" pattern filled with the display string.
    static FText MakeTransientSerializationErrorText(const FText& Value);
};

// The string form shared by the string and text kinds.
namespace PropertyStringForm
{
// Appends Value: plain, or with PORT_Quoted escaped between double quotes (nothing for an
// empty string).
void Export(FString& ValueStr, const FString& Value, uint32 PortFlags);
// Plain: the rest of Buffer, returning its terminator. Delimited: a quoted token, returning
// the position after the closing quote; null with a message to ErrorText (when given) on
// a missing opening or closing quote. Out is replaced only on success.
const TCHAR* Import(const TCHAR* Buffer, FString& Out, uint32 PortFlags, FOutputDevice* ErrorText);
} // namespace PropertyStringForm
