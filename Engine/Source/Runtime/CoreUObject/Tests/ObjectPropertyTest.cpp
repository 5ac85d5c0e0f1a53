/*
 * Tests the object-reference property kinds: plain object, class, weak, lazy, asset, asset class
 * and interface properties. Three test classes supply a target object, an owner with a default
 * subobject, and a fake package map that records what network serialization asked of it. The
 * fixture creates two temporary packages, a public Target, and an object and a class property
 * built by MakeProperty. Each test then drives registration data, value layout and type text, text
 * import and export, identity, archive and network serialization, and the lazy and asset pointer
 * tags through these properties.
 */
#include "UObject/PropertyObject.h"

#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

// ---- test classes ----

class UObjRefThing : public UObject
{
    VT_DECLARE_CLASS(UObjRefThing, UObject, 0, 0, "/Script/ObjRefTests", "Engine")
public:
    explicit UObjRefThing(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    UObject* Ref = nullptr;
    TWeakObjectPtr<UObject> Weak;
    UClass* ClassRef = nullptr;
    int32 Value = 0;
};
VT_IMPLEMENT_CLASS(UObjRefThing, UObject)

// The class of the default subobjects compared member-wise; its one property is added by the
// test after registration.
class UObjRefPart : public UObject
{
    VT_DECLARE_CLASS(UObjRefPart, UObject, 0, 0, "/Script/ObjRefTests", "Engine")
public:
    explicit UObjRefPart(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    UObject* Ref = nullptr;
};
VT_IMPLEMENT_CLASS(UObjRefPart, UObject)

class UObjRefOwner : public UObject
{
    VT_DECLARE_CLASS(UObjRefOwner, UObject, 0, 0, "/Script/ObjRefTests", "Engine")
public:
    explicit UObjRefOwner(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer)
    {
        // Each owner gets its own subobject named Part with the owner as outer. The member-wise
        // comparison and the by-name export depend on it being a default subobject.
        Part = ObjectInitializer.CreateDefaultSubobject<UObjRefPart>(this, TEXT("Part"));
    }

    UObjRefPart* Part = nullptr;
};
VT_IMPLEMENT_CLASS(UObjRefOwner, UObject)

// A package map that hands out a chosen object and records what it was asked.
class UFakePackageMap : public UPackageMap
{
    VT_DECLARE_CLASS(UFakePackageMap, UPackageMap, 0, 0, "/Script/ObjRefTests", "Engine")
public:
    explicit UFakePackageMap(const FObjectInitializer& ObjectInitializer) : UPackageMap(ObjectInitializer) {}

    // Records the class and the outgoing object, replaces the object with Reply and returns
    // bResult, so a test chooses both what comes back and whether it succeeds.
    virtual bool SerializeObject(FArchive&, UClass* Class, UObject*& Object, FNetworkGUID*) override
    {
        ++Calls;
        ExpectedClass = Class;
        Sent = Object;
        Object = Reply;
        return bResult;
    }

    int32 Calls = 0;
    UClass* ExpectedClass = nullptr;
    UObject* Sent = nullptr;
    UObject* Reply = nullptr;
    bool bResult = true;
};
VT_IMPLEMENT_CLASS(UFakePackageMap, UObject)

namespace
{
// Replaces every non-ASCII character with '?' so names compare as std::string.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        Out += Text[Index] < 0x80 ? char(Text[Index]) : '?';
    }
    return Out;
}

class FCapturingDevice : public FOutputDevice
{
public:
    // Stores each written line; import errors from the class and interface properties are read
    // back from here.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

// An archive whose object operation substitutes a chosen object.
class FSwapArchive : public FArchive
{
public:
    // Marks itself as loading so a property's SerializeItem takes its load path.
    explicit FSwapArchive(UObject* InReplacement) : Replacement(InReplacement) { SetIsLoading(true); }
    // Ignores the archive data and hands back Replacement, acting as a load that produced that
    // object.
    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        Value = Replacement;
        return *this;
    }
    UObject* Replacement;
};

// Walks only the struct's own field list, without superclasses. It returns the first field with
// that name cast to a property, or null.
UProperty* FindPropertyOf(UStruct* Struct, const TCHAR* Name)
{
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
    {
        if (Field->GetFName() == FName(Name))
        {
            return Cast<UProperty>(Field);
        }
    }
    return nullptr;
}

// Members of this shape are described by the creators of the recorded kinds.
struct FRefMembers
{
    UObject* Ref;
    TWeakObjectPtr<UObjRefThing> Weak;
    UClass* ClassRef;
};

class ObjectPropertyTest : public testing::Test
{
protected:
    // Runs once per suite, since the object system stays up for the whole process.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    void SetUp() override
    {
        Package = CreatePackage(nullptr, TEXT("/Temp/ObjRefTest"));
        OtherPackage = CreatePackage(nullptr, TEXT("/Temp/ObjRefOther"));
        // Looked up before creating, so repeated SetUp calls reuse one Target rather than making a
        // second object with that name.
        Target = FindObject<UObjRefThing>(Package, TEXT("Target"));
        if (Target == nullptr)
        {
            Target = NewObject<UObjRefThing>(Package, UObjRefThing::StaticClass(), FName(TEXT("Target")), RF_Public);
        }
        ObjectProperty = MakeProperty<UObjectProperty>(UObject::StaticClass());
        ClassProperty = MakeProperty<UClassProperty>(UClass::StaticClass());
        // The class property accepts any class derived from UObject.
        ClassProperty->MetaClass = UObject::StaticClass();
    }

    template <class T>
    T* MakeProperty(UClass* PropertyClass)
    {
        // Makes an unnamed property in the transient package. PropertyClass and ArrayDim are set
        // before LinkValueLayout, which then fills the element size and computed flags.
        T* Property = NewObject<T>(GetTransientPackageObject(), T::StaticClass(), FName(), 0);
        Property->PropertyClass = PropertyClass;
        Property->ArrayDim = 1;
        FArchive Ar;
        Property->LinkValueLayout(Ar);
        return Property;
    }

    UPackage* Package = nullptr;
    UPackage* OtherPackage = nullptr;
    UObjRefThing* Target = nullptr;
    UObjectProperty* ObjectProperty = nullptr;
    UClassProperty* ClassProperty = nullptr;
};
} // namespace

TEST_F(ObjectPropertyTest, DeclaredMembersBecomeObjectPropertyKinds)
{
    // Property creators add their properties to this struct as children.
    UStruct* Owner = NewObject<UStruct>(GetTransientPackageObject(), UStruct::StaticClass(), FName(), 0);
    const FPropertyDeclaration Declarations[] = {
        VtReflection::MakePropertyDeclaration<UObject*>("Ref", offsetof(FRefMembers, Ref), CPF_Edit),
        VtReflection::MakePropertyDeclaration<TWeakObjectPtr<UObjRefThing>>("Weak", offsetof(FRefMembers, Weak), 0),
        VtReflection::MakePropertyDeclaration<UClass*>("ClassRef", offsetof(FRefMembers, ClassRef), 0),
    };
    for (const FPropertyDeclaration& Declaration : Declarations)
    {
        // Each declaration carries a type kind, and the creator for that kind builds the matching
        // property class. An object pointer, a weak pointer and a class pointer therefore yield
        // three different kinds.
        FPropertyCreatorFunction Creator = FindPropertyCreator(Declaration.Type->Kind);
        ASSERT_NE(Creator, nullptr) << Declaration.Name;
        Creator(Owner, FName(Declaration.Name), *Declaration.Type, Declaration.Offset, Declaration.PropertyFlags);
    }
    UObjectProperty* Ref = Cast<UObjectProperty>(FindPropertyOf(Owner, TEXT("Ref")));
    ASSERT_NE(Ref, nullptr);
    // An object pointer must become a plain object property, not the class subclass.
    EXPECT_EQ(Cast<UClassProperty>(Ref), nullptr);
    EXPECT_EQ(Ref->PropertyClass, UObject::StaticClass());
    EXPECT_EQ(Ref->PropertyFlags & CPF_Edit, CPF_Edit);
    UWeakObjectProperty* Weak = Cast<UWeakObjectProperty>(FindPropertyOf(Owner, TEXT("Weak")));
    ASSERT_NE(Weak, nullptr);
    EXPECT_EQ(Weak->PropertyClass, UObjRefThing::StaticClass());
    EXPECT_EQ(Weak->Offset, int32(offsetof(FRefMembers, Weak)));
    UClassProperty* ClassRef = Cast<UClassProperty>(FindPropertyOf(Owner, TEXT("ClassRef")));
    ASSERT_NE(ClassRef, nullptr);
    EXPECT_EQ(ClassRef->PropertyClass, UClass::StaticClass());
    // For a UClass* member the meta class defaults to UObject.
    EXPECT_EQ(ClassRef->MetaClass, UObject::StaticClass());
}

TEST_F(ObjectPropertyTest, ClassRegistrationNamesAndFlags)
{
    struct FCase
    {
        UClass* Class;
        const char* Name;
        UClass* Super;
        uint32 Flags;
        uint64 OwnCast;
    };
    // Each row gives a kind's registered name, superclass, class flags after masking, and the cast
    // bit for its own kind.
    const FCase Cases[] = {
        {UObjectPropertyBase::StaticClass(), "ObjectPropertyBase", UProperty::StaticClass(), 0x10000001u, 0x4000000ull},
        {UObjectProperty::StaticClass(), "ObjectProperty", UObjectPropertyBase::StaticClass(), 0x10000000u, 0x10000ull},
        {UClassProperty::StaticClass(), "ClassProperty", UObjectProperty::StaticClass(), 0x10000000u, 0x400ull},
        {UWeakObjectProperty::StaticClass(), "WeakObjectProperty", UObjectPropertyBase::StaticClass(), 0x10000000u, 0x8000000ull},
        {ULazyObjectProperty::StaticClass(), "LazyObjectProperty", UObjectPropertyBase::StaticClass(), 0x10000000u, 0x10000000ull},
        {UAssetObjectProperty::StaticClass(), "AssetObjectProperty", UObjectPropertyBase::StaticClass(), 0x10000000u, 0x20000000ull},
        {UAssetClassProperty::StaticClass(), "AssetClassProperty", UAssetObjectProperty::StaticClass(), 0x10000000u, 0x200000000ull},
        {UInterfaceProperty::StaticClass(), "InterfaceProperty", UProperty::StaticClass(), 0x10000000u, 0x1000ull},
        {UPackageMap::StaticClass(), "PackageMap", UObject::StaticClass(), 0x10000009u, 0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Utf8(Case.Class->GetName()), Case.Name);
        EXPECT_EQ(Case.Class->GetSuperClass(), Case.Super) << Case.Name;
        EXPECT_EQ(Case.Class->ClassFlags & ~0x20000080u, Case.Flags) << Case.Name;
        EXPECT_TRUE((Case.Class->CastBits & Case.OwnCast) == Case.OwnCast) << Case.Name;
        // Each kind is registered in the /Script/CoreUObject package.
        EXPECT_EQ(Case.Class->GetOuter(), (UObject*)FindPackageByName(nullptr, TEXT("/Script/CoreUObject"))) << Case.Name;
    }
    // Inherited cast bits: the asset class kind is also an asset object kind and an object kind.
    EXPECT_TRUE(UAssetClassProperty::StaticClass()->HasAllCastFlags(0x200000000ull | 0x20000000ull | 0x4000000ull | 0x8000ull));
}

TEST_F(ObjectPropertyTest, ValueLayoutsAndTypeTexts)
{
    struct FCase
    {
        UProperty* Property;
        int32 Size;
        uint64 Computed;
        const char* Tag;
        const char* CppType;
        bool bStrong;
        bool bWeak;
    };
    UObjRefThing::StaticClass();
    const uint64 All = CPF_ComputedFlags;
    // Weak and asset class kinds use their base kind's tag name. Only the plain object kind holds
    // strong references. Lazy values are plain data without a destructor, and asset values get
    // none of the computed flags.
    const FCase Cases[] = {
        {MakeProperty<UObjectProperty>(UObjRefThing::StaticClass()), 8, All, "ObjectProperty", "UObjRefThing*", true, false},
        {MakeProperty<UWeakObjectProperty>(UObjRefThing::StaticClass()), 8, All, "ObjectProperty", "TWeakObjectPtr<UObjRefThing>", false, true},
        {MakeProperty<ULazyObjectProperty>(UObjRefThing::StaticClass()), 28, CPF_IsPlainOldData | CPF_NoDestructor, "LazyObjectProperty", "TLazyObjectPtr<UObjRefThing>", false, true},
        {MakeProperty<UAssetObjectProperty>(UObjRefThing::StaticClass()), 32, 0, "AssetObjectProperty", "TAssetPtr<UObjRefThing>", false, true},
        {MakeProperty<UAssetClassProperty>(UClass::StaticClass()), 32, 0, "AssetObjectProperty", "TAssetSubclassOf<> ", false, true},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Label = Case.CppType;
        EXPECT_EQ(Case.Property->ElementSize, Case.Size) << Label;
        EXPECT_EQ(Case.Property->PropertyFlags & All, Case.Computed) << Label;
        EXPECT_EQ(Utf8(Case.Property->GetTagTypeName().ToString()), Case.Tag) << Label;
        EXPECT_EQ(Utf8(Case.Property->GetCPPType()), Case.CppType) << Label;
        EXPECT_EQ(Case.Property->CanHoldStrongReference(), Case.bStrong) << Label;
        EXPECT_EQ(Case.Property->CanHoldWeakReference(), Case.bWeak) << Label;
    }
    FString Extended;
    // The class property's macro word is OBJECT, with UClass written to Extended.
    EXPECT_EQ(Utf8(ClassProperty->GetTypeMacroWord(Extended)), "OBJECT");
    EXPECT_EQ(Utf8(Extended), "UClass");
    EXPECT_EQ(Utf8(ClassProperty->GetCPPType()), "TSubclassOf<UObject> ");

    UInterfaceProperty* Interface = NewObject<UInterfaceProperty>(GetTransientPackageObject(), UInterfaceProperty::StaticClass(), FName(), 0);
    // Linking removes the instanced and export flags set here, leaving Edit plus the computed
    // flags; an interface value takes 16 bytes.
    Interface->PropertyFlags = CPF_InstancedReference | CPF_ExportObject | CPF_Edit;
    FArchive Ar;
    Interface->LinkValueLayout(Ar);
    EXPECT_EQ(Interface->ElementSize, 16);
    EXPECT_EQ(Interface->PropertyFlags, CPF_Edit | All);
}

TEST_F(ObjectPropertyTest, ObjectImportTable)
{
    struct FCase
    {
        const TCHAR* Text;
        UObject* Expected;
        int32 Consumed; // -1: the import fails
    };
    // Consumed counts characters read. None takes 4 in any case and stops before the comma. A
    // quoted form is read through its closing quote, so the form with a space before the quote
    // consumes 11 + 1 + 1 + 23 + 1 = 37 and stops before the parenthesis.
    const FCase Cases[] = {
        {TEXT("None"), nullptr, 4},
        {TEXT("nOnE,"), nullptr, 4},
        {TEXT("/Temp/ObjRefTest.Target"), Target, 23},
        {TEXT("ObjRefThing'/Temp/ObjRefTest.Target'"), Target, 36},
        // The class word is not used for the lookup.
        {TEXT("Package'/Temp/ObjRefTest.Target'"), Target, 32},
        {TEXT("ObjRefThing '/Temp/ObjRefTest.Target')"), Target, 37},
        // Not found, or no closing quote: null is stored and the import goes on.
        {TEXT("/Temp/ObjRefTest.Missing"), nullptr, 24},
        {TEXT("ObjRefThing'/Temp/ObjRefTest.Target"), nullptr, 35},
        {TEXT("\"unterminated"), nullptr, -1},
    };
    for (const FCase& Case : Cases)
    {
        // Starts non-null so a case that stores null is seen to overwrite it.
        UObject* Value = Package;
        const TCHAR* End = ObjectProperty->ImportText(Case.Text, &Value, 0, nullptr);
        const std::string Label = Utf8(FString(Case.Text));
        if (Case.Consumed < 0)
        {
            EXPECT_EQ(End, nullptr) << Label;
            continue;
        }
        ASSERT_NE(End, nullptr) << Label;
        // End minus start gives the characters consumed.
        EXPECT_EQ(End - Case.Text, Case.Consumed) << Label;
        EXPECT_EQ(Value, Case.Expected) << Label;
    }

    // The object found must fit the property's class: a package does not fit a thing.
    UObjectProperty* ThingOnly = MakeProperty<UObjectProperty>(UObjRefThing::StaticClass());
    UObject* Value = Target;
    // The import still returns a non-null end; only the stored value becomes null.
    EXPECT_NE(ThingOnly->ImportText(TEXT("/Temp/ObjRefTest"), &Value, 0, nullptr), nullptr);
    EXPECT_EQ(Value, nullptr);
}

TEST_F(ObjectPropertyTest, NameOnlySearchAndOwnerScopes)
{
    UObjRefThing* Owner = NewObject<UObjRefThing>(Package, UObjRefThing::StaticClass(), FName(), RF_Public);
    UObject* Value = nullptr;
    // A plain name is found through the owner's outers.
    ObjectProperty->ImportText(TEXT("Target"), &Value, 0, Owner);
    EXPECT_EQ(Value, Target);
    // A qualified name that is not found is searched by its last part only when asked.
    Value = Package;
    ObjectProperty->ImportText(TEXT("Elsewhere.Target"), &Value, 0, Owner);
    EXPECT_EQ(Value, nullptr);
    ObjectProperty->ImportText(TEXT("Elsewhere.Target"), &Value, PORT_NameOnlySearch, Owner);
    EXPECT_EQ(Value, Target);
}

TEST_F(ObjectPropertyTest, ForeignPrivateObjectsOnlyForLazyAndAssetKinds)
{
    UObjRefThing* Secret = FindObject<UObjRefThing>(OtherPackage, TEXT("Secret"));
    if (Secret == nullptr)
    {
        Secret = NewObject<UObjRefThing>(OtherPackage, UObjRefThing::StaticClass(), FName(TEXT("Secret")), 0);
    }
    UObjRefThing* Owner = NewObject<UObjRefThing>(Package, UObjRefThing::StaticClass(), FName(), RF_Public);
    const TCHAR* Text = TEXT("/Temp/ObjRefOther.Secret");

    // Owner is in another package than Secret, which lacks the public flag. The plain object kind
    // therefore stores null, yet the text is still consumed.
    UObject* Raw = Package;
    EXPECT_NE(ObjectProperty->ImportText(Text, &Raw, 0, Owner), nullptr);
    EXPECT_EQ(Raw, nullptr);
    // Without an owner in another package the private object is found.
    ObjectProperty->ImportText(Text, &Raw, 0, OtherPackage);
    EXPECT_EQ(Raw, Secret);

    ULazyObjectProperty* Lazy = MakeProperty<ULazyObjectProperty>(UObjRefThing::StaticClass());
    FLazyObjectPtr LazyValue;
    // The lazy kind resolves the same path and gives the object a persistent GUID, which the
    // stored value carries.
    EXPECT_NE(Lazy->ImportText(Text, &LazyValue, 0, Owner), nullptr);
    EXPECT_EQ(LazyValue.Get(), Secret);
    EXPECT_EQ(LazyValue.GetUniqueID(), FPersistentObjectGuid(Secret));
}

TEST_F(ObjectPropertyTest, ClassImportChecksMetaClass)
{
    // A class property that accepts only UObjRefThing and its subclasses.
    UClassProperty* ThingClasses = NewObject<UClassProperty>(GetTransientPackageObject(), UClassProperty::StaticClass(), FName(TEXT("ThingClass")), 0);
    ThingClasses->PropertyClass = UClass::StaticClass();
    ThingClasses->MetaClass = UObjRefThing::StaticClass();

    FCapturingDevice Errors;
    UClass* Value = nullptr;
    const FString ThingPath = UObjRefThing::StaticClass()->GetPathName();
    EXPECT_NE(ThingClasses->ImportText(*ThingPath, &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value, UObjRefThing::StaticClass());

    const FString ObjectPath = FString(TEXT("Class'")) + UObject::StaticClass()->GetPathName() + FString(TEXT("'"));
    // UObject is not a subclass of the meta class, so the import fails, clears the value and
    // reports one error naming the property.
    EXPECT_EQ(ThingClasses->ImportText(*ObjectPath, &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value, nullptr);
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_EQ(Utf8(Errors.Lines[0]), "Invalid object 'Class /Script/CoreUObject.Object' specified for property 'ThingClass'");
}

TEST_F(ObjectPropertyTest, ObjectExportForms)
{
    // Found before creating so repeated runs reuse the object whose name contains a space.
    UObjRefThing* Blank = FindObject<UObjRefThing>(Package, TEXT("With Blank"));
    if (Blank == nullptr)
    {
        Blank = NewObject<UObjRefThing>(Package, UObjRefThing::StaticClass(), FName(TEXT("With Blank")), RF_Public);
    }
    UObjRefThing* Inner = NewObject<UObjRefThing>(Target, UObjRefThing::StaticClass(), FName(TEXT("Inner")), RF_Public);
    struct FCase
    {
        UObject* Object;
        UObject* Parent;
        uint32 PortFlags;
        const char* Expected;
    };
    // The default export is Class'Path', while full names use a space instead of quotes. The
    // quoted flag wraps the path in double quotes and package-relative drops the package.
    // Export-relative writes just the name when the parent is the object's outer, and the full
    // path otherwise.
    const FCase Cases[] = {
        {nullptr, nullptr, 0, "None"},
        {Target, nullptr, 0, "ObjRefThing'/Temp/ObjRefTest.Target'"},
        {Target, nullptr, PORT_FullNames, "ObjRefThing /Temp/ObjRefTest.Target"},
        {Blank, nullptr, 0, "ObjRefThing'/Temp/ObjRefTest.With Blank'"},
        {Blank, nullptr, PORT_Quoted, "ObjRefThing'\"/Temp/ObjRefTest.With Blank\"'"},
        {Inner, Target, PORT_PackageRelative, "ObjRefThing'Target:Inner'"},
        {Inner, Target, PORT_ExportRelative, "ObjRefThing'Inner'"},
        {Inner, OtherPackage, PORT_ExportRelative, "ObjRefThing'/Temp/ObjRefTest.Target:Inner'"},
    };
    for (const FCase& Case : Cases)
    {
        FString Text;
        ObjectProperty->ExportTextItem(Text, &Case.Object, nullptr, Case.Parent, Case.PortFlags);
        EXPECT_EQ(Utf8(Text), Case.Expected);
    }

    // The quoted form reads back.
    FString Text;
    UObject* Exported = Blank;
    ObjectProperty->ExportTextItem(Text, &Exported, nullptr, nullptr, PORT_Quoted);
    UObject* Imported = nullptr;
    // Importing the quoted form returns the same object, so the space in its name survives the
    // round trip.
    EXPECT_NE(ObjectProperty->ImportText(*Text, &Imported, 0, nullptr), nullptr);
    EXPECT_EQ(Imported, Blank);

    // A default subobject exported inside a non-template parent is written by name.
    UObjRefOwner* Owner = NewObject<UObjRefOwner>(Package, UObjRefOwner::StaticClass(), FName(), RF_Public);
    ASSERT_NE(Owner->Part, nullptr);
    UObject* Part = Owner->Part;
    FString PartText;
    // Owner is not a template, so its default subobject exports as its bare name.
    ObjectProperty->ExportTextItem(PartText, &Part, nullptr, Owner, 0);
    EXPECT_EQ(Utf8(PartText), "Part");
}

TEST_F(ObjectPropertyTest, IdenticalComparesDefaultSubobjectsMemberwise)
{
    UObjRefOwner* OwnerA = NewObject<UObjRefOwner>(Package, UObjRefOwner::StaticClass(), FName(), RF_Public);
    UObjRefOwner* OwnerB = NewObject<UObjRefOwner>(OtherPackage, UObjRefOwner::StaticClass(), FName(), RF_Public);
    UClass* PartClass = UObjRefPart::StaticClass();
    // The Ref property is added only if not yet present, since the class persists across runs. The
    // class is then relinked so member-wise comparison sees the property.
    if (FindPropertyOf(PartClass, TEXT("Ref")) == nullptr)
    {
        FindPropertyCreator(EPropertyKind::Object)(PartClass, FName(TEXT("Ref")),
                                                   VtReflection::TPropertyTypeOf<UObject*>::Type,
                                                   int32(VT_MEMBER_OFFSET(UObjRefPart, Ref)), CPF_Edit);
        PartClass->StaticLink(true);
    }
    UObject* PartA = OwnerA->Part;
    UObject* PartB = OwnerB->Part;
    UObject* Null = nullptr;
    ASSERT_NE(PartA, PartB);

    EXPECT_TRUE(ObjectProperty->Identical(&PartA, &PartA, 0));
    // A null second pointer compares as a null object.
    EXPECT_TRUE(ObjectProperty->Identical(&Null, nullptr, 0));
    EXPECT_FALSE(ObjectProperty->Identical(&PartA, nullptr, 0));
    EXPECT_FALSE(ObjectProperty->Identical(&PartA, &PartB, 0));
    // Different objects match member-wise because both are default subobjects whose Ref values are
    // equal.
    EXPECT_TRUE(ObjectProperty->Identical(&PartA, &PartB, PORT_MemberwiseCompare));
    OwnerB->Part->Ref = Target;
    EXPECT_FALSE(ObjectProperty->Identical(&PartA, &PartB, PORT_MemberwiseCompare));
    // Members that refer to each other end in the cycle guard.
    OwnerA->Part->Ref = OwnerA->Part;
    OwnerB->Part->Ref = OwnerB->Part;
    EXPECT_TRUE(ObjectProperty->Identical(&PartA, &PartB, PORT_MemberwiseCompare));

    // Objects that are not default subobjects are never compared member-wise.
    UObject* PlainA = NewObject<UObjRefThing>(Package, UObjRefThing::StaticClass(), FName(TEXT("Plain")), 0);
    UObject* PlainB = NewObject<UObjRefThing>(OtherPackage, UObjRefThing::StaticClass(), FName(TEXT("Plain")), 0);
    EXPECT_FALSE(ObjectProperty->Identical(&PlainA, &PlainB, PORT_MemberwiseCompare));
}

TEST_F(ObjectPropertyTest, SerializeDropsObjectsOfTheWrongClass)
{
    UObjectProperty* ThingOnly = MakeProperty<UObjectProperty>(UObjRefThing::StaticClass());
    UObject* Value = nullptr;
    FSwapArchive WrongClass(Package);
    // The archive returns a package, which is not a UObjRefThing, so the property stores null.
    ThingOnly->SerializeItem(WrongClass, &Value);
    EXPECT_EQ(Value, nullptr);
    FSwapArchive RightClass(Target);
    ThingOnly->SerializeItem(RightClass, &Value);
    EXPECT_EQ(Value, Target);

    UWeakObjectProperty* Weak = MakeProperty<UWeakObjectProperty>(UObjRefThing::StaticClass());
    FWeakObjectPtr WeakValue;
    ThingOnly->SerializeItem(WrongClass, &Value);
    // The weak kind applies the same class check.
    Weak->SerializeItem(WrongClass, &WeakValue);
    EXPECT_EQ(WeakValue.Get(), nullptr);
    Weak->SerializeItem(RightClass, &WeakValue);
    EXPECT_EQ(WeakValue.Get(), Target);
}

TEST_F(ObjectPropertyTest, NetSerializeGoesThroughThePackageMap)
{
    UFakePackageMap* Map = NewObject<UFakePackageMap>(GetTransientPackageObject(), UFakePackageMap::StaticClass(), FName(), 0);
    UObjectProperty* ThingOnly = MakeProperty<UObjectProperty>(UObjRefThing::StaticClass());
    UObject* Value = Package;
    Map->Reply = Target;
    FArchive Ar;
    // The property passes its own class and the current value to the map, then stores what the map
    // returns.
    EXPECT_TRUE(ThingOnly->NetSerializeValue(Ar, Map, &Value));
    EXPECT_EQ(Map->ExpectedClass, UObjRefThing::StaticClass());
    EXPECT_EQ(Map->Sent, Package);
    EXPECT_EQ(Value, Target);

    UWeakObjectProperty* Weak = MakeProperty<UWeakObjectProperty>(UObjRefThing::StaticClass());
    FWeakObjectPtr WeakValue;
    Map->bResult = false;
    // The map's false result is passed on, yet the returned object is still stored.
    EXPECT_FALSE(Weak->NetSerializeValue(Ar, Map, &WeakValue));
    EXPECT_EQ(WeakValue.Get(), Target);

    // Interfaces do not travel.
    UInterfaceProperty* Interface = NewObject<UInterfaceProperty>(GetTransientPackageObject(), UInterfaceProperty::StaticClass(), FName(), 0);
    FScriptInterface InterfaceValue;
    const int32 CallsBefore = Map->Calls;
    // The interface kind returns false without calling the map.
    EXPECT_FALSE(Interface->NetSerializeValue(Ar, Map, &InterfaceValue));
    EXPECT_EQ(Map->Calls, CallsBefore);

    // The base map transfers nothing.
    EXPECT_FALSE(Map->UPackageMap::SerializeObject(Ar, nullptr, Value, nullptr));
}

TEST_F(ObjectPropertyTest, LazyValueResolvesAgainOnceTheTagMoves)
{
    // A GUID that no object holds yet (fresh: an object of an earlier run holds the last one).
    const FGuid Stored = FGuid::NewGuid();
    FLazyObjectPtr Value;
    Value.SetUniqueID(FPersistentObjectGuid(Stored));
    // Invalidating the tag forces the next Get to search. It finds nothing and records the current
    // tag, so later Gets skip the search until the tag moves.
    FLazyObjectPtr::InvalidateTag();
    EXPECT_EQ(Value.Get(), nullptr);
    EXPECT_EQ(Value.GetTagAtLastTest(), FLazyObjectPtr::GetCurrentTag());

    // An object that loads with that GUID moves the tag on.
    UObjRefThing* Loaded = NewObject<UObjRefThing>(Package, UObjRefThing::StaticClass(), FName(), RF_Public);
    TArray<uint8> Bytes;
    {
        FMemoryWriter Writer(Bytes);
        uint32 HasGuid = 1;
        FGuid Copy = Stored;
        Writer << HasGuid;
        Writer << Copy;
    }
    FMemoryReader Reader(Bytes);
    // Binding the GUID on load moves the tag, so the next Get searches again and finds Loaded.
    SerializeObjectGuid(Loaded, Reader);
    EXPECT_EQ(Value.Get(), Loaded);

    // The property compares lazy values by their GUIDs and exports the object.
    ULazyObjectProperty* Lazy = MakeProperty<ULazyObjectProperty>(UObjRefThing::StaticClass());
    FLazyObjectPtr Same;
    Same.SetUniqueID(FPersistentObjectGuid(Stored));
    // Lazy identity compares GUIDs, not resolved objects.
    EXPECT_TRUE(Lazy->Identical(&Value, &Same, 0));
    FLazyObjectPtr ToTarget(Target);
    EXPECT_FALSE(Lazy->Identical(&Value, &ToTarget, 0));
    FString Text;
    Lazy->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    EXPECT_EQ(Text, FString(TEXT("ObjRefThing'")) + Loaded->GetPathName() + FString(TEXT("'")));
    // Clearing resets both the GUID and the cached weak pointer, whose object index becomes -1.
    Lazy->ClearValueOfKind(&Value);
    EXPECT_FALSE(Value.GetUniqueID().IsValid());
    EXPECT_EQ(Value.GetWeakPtr().GetObjectIndex(), -1);
}

TEST_F(ObjectPropertyTest, AssetPathImportExportAndCompare)
{
    UAssetObjectProperty* Asset = MakeProperty<UAssetObjectProperty>(UObjRefThing::StaticClass());
    FAssetPtr Value(Target);
    struct FCase
    {
        const TCHAR* Text;
        bool bSucceeds;
        const char* Path;
    };
    // Import keeps only the path: quoted and bare forms store the same path, NONE stores an empty
    // one, and an unclosed quote fails.
    const FCase Cases[] = {
        {TEXT("ObjRefThing'/Temp/ObjRefTest.Target'"), true, "/Temp/ObjRefTest.Target"},
        {TEXT("/Temp/ObjRefTest.Target"), true, "/Temp/ObjRefTest.Target"},
        {TEXT("NONE"), true, ""},
        {TEXT("ObjRefThing'/Temp/ObjRefTest.Target"), false, nullptr},
        {TEXT("\"open"), false, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        FAssetPtr Imported(Package);
        const TCHAR* End = Asset->ImportText(Case.Text, &Imported, 0, nullptr);
        const std::string Label = Utf8(FString(Case.Text));
        EXPECT_EQ(End != nullptr, Case.bSucceeds) << Label;
        if (End != nullptr)
        {
            EXPECT_EQ(Utf8(Imported.GetUniqueID().ToString()), Case.Path) << Label;
            // Import leaves no cached object and a stored tag of 0, so resolving waits for the
            // global tag to differ.
            EXPECT_EQ(Imported.GetWeakPtr().GetObjectIndex(), -1) << Label;
            EXPECT_EQ(Imported.GetTagAtLastTest(), 0) << Label;
        }
    }

    // An imported path resolves once the asset tag differs from the stored one.
    FAssetPtr ByPath;
    Asset->ImportText(TEXT("/Temp/ObjRefTest.Target"), &ByPath, 0, nullptr);
    FAssetPtr::InvalidateTag();
    EXPECT_EQ(Asset->GetObjectPropertyValue(&ByPath), Target);

    // Comparison is by path, ignoring case.
    FAssetPtr OtherCase;
    Asset->ImportText(TEXT("/temp/objreftest.TARGET"), &OtherCase, 0, nullptr);
    EXPECT_TRUE(Asset->Identical(&Value, &OtherCase, 0));
    FAssetPtr Empty;
    // A null second pointer counts as an empty asset value.
    EXPECT_TRUE(Asset->Identical(&Empty, nullptr, 0));
    EXPECT_FALSE(Asset->Identical(&Value, nullptr, 0));

    FString Text;
    // The asset kind exports the bare path without the class word, and an empty value as None.
    Asset->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    EXPECT_EQ(Utf8(Text), "/Temp/ObjRefTest.Target");
    Text.Empty();
    Asset->ExportTextItem(Text, &Empty, nullptr, nullptr, 0);
    EXPECT_EQ(Utf8(Text), "None");
}

TEST_F(ObjectPropertyTest, InterfaceImportAndExport)
{
    UInterfaceProperty* Interface = NewObject<UInterfaceProperty>(GetTransientPackageObject(), UInterfaceProperty::StaticClass(), FName(TEXT("Iface")), 0);
    // Target is a UObjRefThing, which the error below shows does not count as implementing
    // UObjRefOwner.
    Interface->InterfaceClass = UObjRefOwner::StaticClass();
    FCapturingDevice Errors;
    int Marker = 0;
    FScriptInterface Value;
    Value.ObjectPointer = Package;
    // The marker gives the interface pointer a non-null value, so a test can see whether it is
    // cleared or kept.
    Value.InterfacePointer = &Marker;

    // None clears both pointers.
    EXPECT_NE(Interface->ImportText(TEXT("None"), &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.ObjectPointer, nullptr);
    EXPECT_EQ(Value.InterfacePointer, nullptr);

    // An object without the interface is refused and the value stays.
    Value.ObjectPointer = Package;
    Value.InterfacePointer = &Marker;
    EXPECT_EQ(Interface->ImportText(TEXT("/Temp/ObjRefTest.Target"), &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.ObjectPointer, Package);
    EXPECT_EQ(Value.InterfacePointer, &Marker);
    ASSERT_EQ(Errors.Lines.Num(), 1);
    EXPECT_NE(Utf8(Errors.Lines[0]).find("specified object doesn't implement the required interface class 'ObjRefOwner': /Temp/ObjRefTest.Target"),
              std::string::npos);

    // A name that finds nothing fails and clears the value.
    EXPECT_EQ(Interface->ImportText(TEXT("/Temp/ObjRefTest.Nothing"), &Value, 0, nullptr, &Errors), nullptr);
    EXPECT_EQ(Value.ObjectPointer, nullptr);
    EXPECT_EQ(Value.InterfacePointer, nullptr);

    FString Text;
    // Export reads the object pointer; a null one writes None.
    Interface->ExportTextItem(Text, &Value, nullptr, nullptr, 0);
    EXPECT_EQ(Utf8(Text), "None");
    Value.ObjectPointer = Target;
    Text.Empty();
    Interface->ExportTextItem(Text, &Value, nullptr, nullptr, PORT_Quoted);
    EXPECT_EQ(Utf8(Text), "ObjRefThing'/Temp/ObjRefTest.Target'");

    FScriptInterface Other = Value;
    Other.InterfacePointer = &Marker;
    // Identity compares the interface pointer as well as the object.
    EXPECT_FALSE(Interface->Identical(&Value, &Other, 0));
    Other.InterfacePointer = Value.InterfacePointer;
    EXPECT_TRUE(Interface->Identical(&Value, &Other, 0));
}
