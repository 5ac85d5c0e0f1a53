// The value kinds of fixed size: ten numeric kinds over UNumericProperty, the byte kind that
// may name its values through an enumeration, and the boolean kind that describes either a
// native bool or one bit of a bitfield.
//
// Every numeric kind shares one implementation, TNumericPropertyBase<CppType>, which sits
// between UNumericProperty and the kind's class and adds no fields: the kind's class object
// still has UNumericProperty as its super class.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/PropertyBase.h"

class UEnum;

template <class TCppType>
class TNumericPropertyBase : public UNumericProperty
{
public:
    typedef TCppType CppType;

    explicit TNumericPropertyBase(const FObjectInitializer& ObjectInitializer);
    // Adds the three computed flags of a plain value to InFlags.
    TNumericPropertyBase(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);

    // UProperty
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual FString GetCPPTypeForwardDeclaration() const override;
    virtual void LinkValueLayout(FArchive& Ar) override;
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const override;
    virtual void ClearValueOfKind(void* Data) const override;
    virtual void InitValueOfKind(void* Data) const override;
    // The type size, 4 at most.
    virtual int32 GetValueAlignment() const override;

    // UNumericProperty
    virtual bool IsFloatKind() const override;
    virtual bool IsIntegerKind() const override;
    virtual void SetValueFromInteger(void* Data, int64 Value) const override;
    virtual void SetValueFromInteger(void* Data, uint64 Value) const override;
    virtual void SetValueFromDouble(void* Data, double Value) const override;
    virtual void SetValueFromText(void* Data, const TCHAR* Value) const override;
    virtual int64 GetValueAsInt64(const void* Data) const override;
    virtual uint64 GetValueAsUInt64(const void* Data) const override;
    virtual double GetValueAsDouble(const void* Data) const override;
    virtual FString GetValueAsText(const void* Data) const override;

    static TCppType GetPropertyValue(const void* Data) { return Data ? *static_cast<const TCppType*>(Data) : TCppType(); }
    static void SetPropertyValue(void* Data, TCppType Value) { *static_cast<TCppType*>(Data) = Value; }
};

extern template class TNumericPropertyBase<int8>;
extern template class TNumericPropertyBase<int16>;
extern template class TNumericPropertyBase<int32>;
extern template class TNumericPropertyBase<int64>;
extern template class TNumericPropertyBase<uint8>;
extern template class TNumericPropertyBase<uint16>;
extern template class TNumericPropertyBase<uint32>;
extern template class TNumericPropertyBase<uint64>;
extern template class TNumericPropertyBase<float>;
extern template class TNumericPropertyBase<double>;

#define VT_DECLARE_NUMERIC_PROPERTY(TClass, TCppType, TCastFlag)                                              \
    class TClass : public TNumericPropertyBase<TCppType>                                                     \
    {                                                                                                        \
        VT_DECLARE_CLASS(TClass, UNumericProperty, CLASS_Intrinsic, TCastFlag, "/Script/CoreUObject", "Engine") \
    public:                                                                                                  \
        explicit TClass(const FObjectInitializer& ObjectInitializer)                                         \
            : TNumericPropertyBase<TCppType>(ObjectInitializer)                                              \
        {                                                                                                    \
        }                                                                                                    \
        TClass(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags)    \
            : TNumericPropertyBase<TCppType>(ObjectInitializer, EC_CppProperty, InOffset, InFlags)           \
        {                                                                                                    \
        }                                                                                                    \
    };

VT_DECLARE_NUMERIC_PROPERTY(UInt8Property, int8, CASTCLASS_UInt8Property)
VT_DECLARE_NUMERIC_PROPERTY(UInt16Property, int16, CASTCLASS_UInt16Property)
VT_DECLARE_NUMERIC_PROPERTY(UIntProperty, int32, CASTCLASS_UIntProperty)
VT_DECLARE_NUMERIC_PROPERTY(UInt64Property, int64, CASTCLASS_UInt64Property)
VT_DECLARE_NUMERIC_PROPERTY(UUInt16Property, uint16, CASTCLASS_UUInt16Property)
VT_DECLARE_NUMERIC_PROPERTY(UUInt32Property, uint32, CASTCLASS_UUInt32Property)
VT_DECLARE_NUMERIC_PROPERTY(UUInt64Property, uint64, CASTCLASS_UUInt64Property)
VT_DECLARE_NUMERIC_PROPERTY(UFloatProperty, float, CASTCLASS_UFloatProperty)
VT_DECLARE_NUMERIC_PROPERTY(UDoubleProperty, double, CASTCLASS_UDoubleProperty)

#undef VT_DECLARE_NUMERIC_PROPERTY

// One byte; with an enumeration, values are exported, imported and stored by entry name.
class UByteProperty : public TNumericPropertyBase<uint8>
{
    VT_DECLARE_CLASS(UByteProperty, UNumericProperty, CLASS_Intrinsic, CASTCLASS_UByteProperty, "/Script/CoreUObject",
                     "Engine")
public:
    // The enumeration whose entries name the values; may be null.
    UEnum* Enum = nullptr;
    // Reports the type objects this property refers to.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    explicit UByteProperty(const FObjectInitializer& ObjectInitializer);
    UByteProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                  UEnum* InEnum = nullptr);

    virtual void Serialize(FArchive& Ar) override;

    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0,
                               const void* Defaults = nullptr) const override;
    virtual bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data,
                                   TArray<uint8>* MetaData = nullptr) const override;
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                uint32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const override;
    virtual int32 GetValueAlignment() const override;
    virtual UEnum* GetByteEnum() const override;

    // Bits a value takes on the network: 8 without an enumeration, else enough for the
    // values 0 to entry count - 2 (none for one or two entries).
    int32 GetNetBitCount() const;
};

// A native bool, or one bit (SetMask) of byte MaskByteIndex of an integer field.
class UBoolProperty : public UProperty
{
    VT_DECLARE_CLASS(UBoolProperty, UProperty, CLASS_Intrinsic, CASTCLASS_UBoolProperty, "/Script/CoreUObject", "Engine")
public:
    // Bytes of the underlying field (1, 2, 4 or 8); equals ElementSize.
    uint8 FieldSize = 0;
    // The byte of the field that holds the bit (0 for a native bool).
    uint8 MaskByteIndex = 0;
    // Bits set in that byte for true.
    uint8 SetMask = 0;
    // Bits tested and cleared; 0xFF marks a native bool.
    uint8 TestMask = 0;

    // A one-byte bitfield bool with mask 1.
    explicit UBoolProperty(const FObjectInitializer& ObjectInitializer);
    UBoolProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags,
                  uint32 InBitMask, uint32 InSize, bool bIsNativeBool);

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
    virtual void InitValueOfKind(void* Data) const override;
    // 1, 2, 4, 4 for field sizes 1, 2, 4, 8.
    virtual int32 GetValueAlignment() const override;

    // Size, storage form and mask: computed flags, ElementSize, FieldSize, MaskByteIndex,
    // SetMask and TestMask. A mask of 0 means bit 0.
    void ConfigureBoolStorage(uint8 Size, bool bIsNativeBool, uint32 BitMask = 0);

    bool IsNativeBool() const { return TestMask == 0xFF; }
    // True when byte MaskByteIndex of the element has any TestMask bit set.
    bool GetPropertyValue(const void* Data) const
    {
        return (static_cast<const uint8*>(Data)[MaskByteIndex] & TestMask) != 0;
    }
    // Clears the TestMask bits, then sets SetMask for true; other bits are kept.
    void SetPropertyValue(void* Data, bool bValue) const
    {
        uint8& Byte = static_cast<uint8*>(Data)[MaskByteIndex];
        Byte = uint8((Byte & ~TestMask) | (bValue ? SetMask : 0));
    }
};
