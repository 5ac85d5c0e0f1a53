// UProperty: the reflected description of one data member of a class, structure or function
// parameter block, with the port flags of text export and import, the text helpers shared
// by the property kinds, the member-list export of structure values and the creation of
// property objects from recorded member declarations.
//
// Value operations of the kinds:
//  - CopyValuesOfKind (Dest, Src, Count) copies Count consecutive elements.
//  - ClearValueOfKind (Data) clears one element.
//  - InitValueOfKind (Data) and DestroyValueOfKind (Data) act on the complete value: all
//    ArrayDim elements starting at Data.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/Class.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class FArchive;
class FOutputDevice;
class UPackageMap;
struct FSubobjectInstanceGraph;
struct FPropertyType;
struct FPropertyDeclaration;
enum class EPropertyKind : uint8;

// Options of text export, text import, comparison and copying (32 bits).
enum EPropertyPortFlags : uint32
{
    PORT_None = 0,
    PORT_Quoted = 0x00000002,
    PORT_ExportRelative = 0x00000008,
    PORT_NameOnlySearch = 0x00000010,
    PORT_RestrictImport = 0x00000020,
    PORT_OnlyLocalized = 0x00000080,
    PORT_InstancedOnly = 0x00000100,
    PORT_MemberwiseCompare = 0x00000200,
    PORT_MemberwiseCompareTemplates = 0x00000400,
    PORT_ForCopy = 0x00000800,
    PORT_Duplicate = 0x00001000,
    PORT_PackageRelative = 0x00002000,
    PORT_DefaultProperties = 0x00008000,
    PORT_WithTransient = 0x00020000,
    PORT_MissingObjectMatches = 0x00040000,
    PORT_EditorView = 0x00080000,
    PORT_FullNames = 0x00200000,
    PORT_PlayInEditorCopy = 0x00400000,
    PORT_ArrayLines = 0x02000000,
    PORT_NumericEnums = 0x04000000,
};

// Flags of native type text (GetCPPType).
enum ENativeTypeTextFlags : uint32
{
    TYPETEXT_None = 0,
    TYPETEXT_Argument = 0x2,
    TYPETEXT_Implementation = 0x4,
    TYPETEXT_DelegateSuffix = 0x8,
};

// The three flags that describe a value's memory behaviour; set by LinkValueLayout, never
// taken from a stream.
constexpr uint64 CPF_ComputedFlags = CPF_ZeroConstructor | CPF_IsPlainOldData | CPF_NoDestructor;

// Marker selecting the constructor used by declaration code.
enum ECppProperty
{
    EC_CppProperty = 0
};

class UProperty : public UField
{
public:
    VT_DECLARE_CLASS(UProperty, UField, CLASS_Abstract | CLASS_Intrinsic, CASTCLASS_UProperty, "/Script/CoreUObject", "Engine")

    // Most elements a stored fixed array may have (replication indices are 16 bits).
    static constexpr int32 MaxStoredArrayDim = 0xFFFF;

    int32 ArrayDim = 1;
    int32 ElementSize = 0;
    uint64 PropertyFlags = 0;
    uint16 RepIndex = 0;
    FName RepNotifyFunc;
    int32 Offset = 0;
    UProperty* NextInPropertyChain = nullptr;
    UProperty* NextInReferenceChain = nullptr;
    UProperty* NextInDestructorChain = nullptr;
    UProperty* NextInPostConstructChain = nullptr;

    explicit UProperty(const FObjectInitializer& ObjectInitializer);
    // Declaration-code form: sets the flags and offset, marks the object native and
    // transient and adds it to its outer (AddCppProperty).
    UProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);
    virtual ~UProperty() override;

    virtual void Serialize(FArchive& Ar) override;

    // ---- virtual operations, in slot order ----

    // "PROPERTY"; ExtendedTypeText becomes "U" followed by the property class's name.
    virtual FString GetTypeMacroWord(FString& ExtendedTypeText) const;
    virtual bool PassesArgumentByReference() const;
    virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const;
    virtual FString GetCPPTypeForwardDeclaration() const;
    // Sets ElementSize (where the kind decides it) and the computed flags.
    virtual void LinkValueLayout(FArchive& Ar);
    // B null compares A with the kind's zero or empty value.
    virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const;
    virtual void SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes = 0, const void* Defaults = nullptr) const;
    virtual bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data, TArray<uint8>* MetaData = nullptr) const;
    // Appends the text of one element to ValueStr.
    virtual void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                uint32 PortFlags, UObject* ExportRootScope = nullptr) const;
    // Parses one element; the position after it, or null on failure.
    virtual const TCHAR* ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                    FOutputDevice* ErrorText = nullptr) const;
    virtual void CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const;
    virtual void CopyOneValueToScript(void* Dest, const void* Src) const;
    virtual void CopyAllValuesToScript(void* Dest, const void* Src) const;
    virtual void CopyOneValueFromScript(void* Dest, const void* Src) const;
    virtual void CopyAllValuesFromScript(void* Dest, const void* Src) const;
    virtual void ClearValueOfKind(void* Data) const;
    virtual void DestroyValueOfKind(void* Data) const;
    virtual void InitValueOfKind(void* Data) const;
    // The type name written in property tags: the property class's name.
    virtual FName GetTagTypeName() const;
    virtual bool HasLocalizedValue() const;
    virtual void ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                              FSubobjectInstanceGraph* InstanceGraph);
    virtual int32 GetValueAlignment() const;
    virtual bool CanHoldStrongReference() const;
    virtual bool CanHoldWeakReference() const;
    // Appends the kind's garbage-collection tokens for this property at BaseOffset + Offset.
    virtual void EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const;
    // Other is not null and has the same class (kinds with a type link also compare it).
    virtual bool IsSameKindAs(const UProperty* Other) const;

    // ---- non-virtual operations ----

    int32 GetSize() const { return ArrayDim * ElementSize; }
    bool HasAnyPropertyFlags(uint64 Flags) const { return (PropertyFlags & Flags) != 0; }
    bool HasAllPropertyFlags(uint64 Flags) const { return (PropertyFlags & Flags) == Flags; }
    void SetPropertyFlags(uint64 Flags) { PropertyFlags |= Flags; }
    void ClearPropertyFlags(uint64 Flags) { PropertyFlags &= ~Flags; }
    bool ContainsObjectReference() const { return CanHoldStrongReference(); }
    bool ContainsWeakObjectReference() const { return CanHoldWeakReference(); }

    // Address of element ArrayIndex inside a container (object, struct value, parameter block).
    template <class T = void>
    T* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const
    {
        return reinterpret_cast<T*>(static_cast<uint8*>(Container) + Offset + ArrayIndex * ElementSize);
    }
    template <class T = void>
    const T* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const
    {
        return reinterpret_cast<const T*>(static_cast<const uint8*>(Container) + Offset + ArrayIndex * ElementSize);
    }

    // Copies Count elements: one byte copy for plain old data, the kind's copy otherwise;
    // nothing when Dest and Src coincide.
    void CopyValues(void* Dest, const void* Src, int32 Count) const;
    void CopySingleValue(void* Dest, const void* Src) const { CopyValues(Dest, Src, 1); }
    void CopyCompleteValue(void* Dest, const void* Src) const { CopyValues(Dest, Src, ArrayDim); }
    // Clears one element: zero-fill when zero-constructible without destructor.
    void ClearValue(void* Data) const;
    // Initialises the complete value: zero-fill when zero-constructible, else the kind's.
    void InitializeValue(void* Data) const;
    // Destroys the complete value unless it has no destructor.
    void DestroyValue(void* Data) const;

    // The kind's link step followed by PlaceInOwner; the owner's new properties size.
    int32 Link(FArchive& Ar);
    // Offset = the owner's properties size (0 unless the outer is a structure) rounded up to
    // GetValueAlignment; returns Offset + ArrayDim x ElementSize.
    int32 PlaceInOwner();

    // Null when the import is refused or Buffer is null; otherwise ImportText.
    const TCHAR* ImportTextChecked(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                   FOutputDevice* ErrorText = nullptr) const;
    // Appends the element unless it is filtered out or equal to Delta; true when written.
    bool ExportElementText(FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, uint32 PortFlags,
                           UObject* ExportRootScope = nullptr) const;
    bool PassesPortFilter(uint32 PortFlags) const;
    bool CheckImportRestriction(uint32 PortFlags, FOutputDevice* ErrorText) const;

    bool TakesPartInSerialization(FArchive& Ar) const;
    // Each element with SerializeItem, this property being the archive's current property.
    void SerializeUntagged(FArchive& Ar, void* Data) const;
    // Identical on element i of two containers; a null ContainerB compares with zero.
    bool CompareContainerElements(const void* ContainerA, const void* ContainerB, int32 ArrayIndex,
                                  uint32 PortFlags = 0) const;

    // Raises "Pure virtual not implemented (%s)" with "UProperty::" and Operation.
    [[noreturn]] static void PureVirtualCalled(const TCHAR* Operation);
};

// UNumericProperty: the common base of the integer and floating-point kinds.
class UNumericProperty : public UProperty
{
public:
    VT_DECLARE_CLASS(UNumericProperty, UProperty, CLASS_Abstract | CLASS_Intrinsic, CASTCLASS_UNumericProperty,
                     "/Script/CoreUObject", "Engine")

    explicit UNumericProperty(const FObjectInitializer& ObjectInitializer);
    UNumericProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset, uint64 InFlags);

    // The kind's own operations; the base forms raise the pure-virtual fatal error.
    virtual bool IsFloatKind() const;
    virtual bool IsIntegerKind() const;
    // The byte kind's enumeration; null for the others.
    virtual UEnum* GetByteEnum() const;
    virtual void SetValueFromInteger(void* Data, int64 Value) const;
    virtual void SetValueFromInteger(void* Data, uint64 Value) const;
    virtual void SetValueFromDouble(void* Data, double Value) const;
    virtual void SetValueFromText(void* Data, const TCHAR* Value) const;
    virtual int64 GetValueAsInt64(const void* Data) const;
    virtual uint64 GetValueAsUInt64(const void* Data) const;
    virtual double GetValueAsDouble(const void* Data) const;
    virtual FString GetValueAsText(const void* Data) const;
};

// ---- text helpers over UTF-16 text ----

// Skips white space; a null cursor stays null.
const TCHAR* SkipWhitespace(const TCHAR* Cursor);
// Reads a quoted string, an identifier (with DottedNames also paths) or one character
// (not consumed); appends to Out. Null for a broken quoted string.
const TCHAR* ReadToken(const TCHAR* Buffer, FString& Out, bool DottedNames = false);

// The member-list export of one structure value: "(Name=Value,...)", nothing when every
// member equals its default.
void ExportStructPropertiesText(UStruct* Struct, FString& ValueStr, const void* PropertyValue,
                                const void* DefaultValue, UObject* Parent, uint32 PortFlags,
                                UObject* ExportRootScope = nullptr);

// Names of the set bits 0 to 49 in ascending order; unnamed bits as 18-character hex texts.
TArray<const TCHAR*> ListPropertyFlagNames(uint64 Flags);

// ---- property creation from declarations ----

// Makes the property object for a member of the given type under Outer (a structure, a
// function or an array property), constructed with the declaration-code constructor so it
// is added to Outer. ArrayDim is set by the caller.
typedef UProperty* (*FPropertyCreatorFunction)(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset,
                                               uint64 PropertyFlags);

// Registers the creator of one recorded kind; the last one wins.
void RegisterPropertyCreator(EPropertyKind Kind, FPropertyCreatorFunction Creator);
// The creator registered for a kind, or null.
FPropertyCreatorFunction FindPropertyCreator(EPropertyKind Kind);
// The registered name of the property class of a kind ("IntProperty"), or null.
const TCHAR* GetPropertyKindClassName(EPropertyKind Kind);

// Creates one property through the creator of Type's kind; null (with an error line) when
// no creator is registered for the kind.
UProperty* CreatePropertyOfType(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset,
                                uint64 PropertyFlags, int32 ArrayDim = 1);
// Creates the properties of a structure's declarations in table order (the newest ends up
// first in Children, as generated code adds them); returns the number created.
int32 CreatePropertiesFromDeclarations(UStruct* Owner, const TArray<FPropertyDeclaration>& Declarations);

// Registers a creator at static initialisation: `static FPropertyCreatorRegistrant X(Kind, &Fn);`.
struct FPropertyCreatorRegistrant
{
    FPropertyCreatorRegistrant(EPropertyKind Kind, FPropertyCreatorFunction Creator) { RegisterPropertyCreator(Kind, Creator); }
};
