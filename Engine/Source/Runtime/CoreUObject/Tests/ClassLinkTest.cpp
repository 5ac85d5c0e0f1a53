/*
 * Checks what linking a class built at runtime derives from its replicated members. NetFields is
 * the name-sorted list of replicated properties and functions. ReplicationRecords holds one record
 * per element of each replicated property. Each test starts the object system if needed and builds
 * a class with UObject as its super under a temporary package. It adds properties and functions,
 * then calls Bind and LinkStructure before inspecting both lists.
 */
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>


namespace
{
    // Adds three replicated properties (Zed, a 3-element Arr, and alpha), one plain property, one
    // replicated function beta and one plain function Local.
    UClass* MakeReplicatedClass()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Temp/ClassLinkTest"));
        UClass* Class = NewObject<UClass>(Package, UClass::StaticClass(),
                                          MakeUniqueObjectName(Package, UClass::StaticClass(), FName(TEXT("Replicated"))), RF_Public);
        Class->ReplaceSuperStruct(UObject::StaticClass());
        const FPropertyType& Int = VtReflection::TPropertyTypeOf<int32>::Type;
        CreatePropertyOfType(Class, FName(TEXT("Zed")), Int, 0, CPF_Net);
        CreatePropertyOfType(Class, FName(TEXT("Plain")), Int, 0, 0);
        CreatePropertyOfType(Class, FName(TEXT("Arr")), Int, 0, CPF_Net, 3);
        CreatePropertyOfType(Class, FName(TEXT("alpha")), Int, 0, CPF_Net);
        UFunction* Net = NewObject<UFunction>(Class, UFunction::StaticClass(), FName(TEXT("beta")));
        Net->FunctionFlags = FUNC_Net;
        // Functions are pushed by hand onto the front of the class's Children list.
        Net->Next = Class->Children;
        Class->Children = Net;
        UFunction* Local = NewObject<UFunction>(Class, UFunction::StaticClass(), FName(TEXT("Local")));
        Local->Next = Class->Children;
        Class->Children = Local;
        Class->Bind();
        LinkStructure(Class, true);
        return Class;
    }
}

TEST(ClassLink, NetFieldsAndReplicationRecordsOfOwnMembers)
{
    UClass* Class = MakeReplicatedClass();

    // Sorted by name ignoring case; names compare as names (their first spelling may differ).
    const TCHAR* Expected[] = {TEXT("alpha"), TEXT("Arr"), TEXT("beta"), TEXT("Zed")};
    // Plain and Local carry no net flag, so four of the six members qualify. Ignoring case puts
    // alpha before Arr, since l sorts before r.
    ASSERT_EQ(Class->NetFields.Num(), 4);
    for (int32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_EQ(Class->NetFields[Index]->GetFName(), FName(Expected[Index])) << Index;
    }

    // One record per element of each replicated property, in the order of their offsets.
    ASSERT_EQ(Class->ReplicationRecords.Num(), 5);
    int32 LastOffset = -1;
    // Index advances by each property's ArrayDim, so every pass checks one property's run of
    // records. The first record's position must equal RepIndex, and element k must be at Index +
    // k.
    for (int32 Index = 0; Index < Class->ReplicationRecords.Num();)
    {
        const FRepRecord& Record = Class->ReplicationRecords[Index];
        EXPECT_EQ(Record.Index, 0);
        EXPECT_EQ(int32(Record.Property->RepIndex), Index);
        EXPECT_GT(Record.Property->Offset, LastOffset);
        LastOffset = Record.Property->Offset;
        for (int32 Element = 0; Element < Record.Property->ArrayDim; ++Element)
        {
            EXPECT_EQ(Class->ReplicationRecords[Index + Element].Property, Record.Property);
            EXPECT_EQ(Class->ReplicationRecords[Index + Element].Index, Element);
        }
        Index += Record.Property->ArrayDim;
    }
}

TEST(ClassLink, ManyNetFieldsSortByTheirWholeNameIgnoringCase)
{
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Temp/ClassLinkTest"));
    UClass* Class = NewObject<UClass>(Package, UClass::StaticClass(),
                                      MakeUniqueObjectName(Package, UClass::StaticClass(), FName(TEXT("ManyReplicated"))), RF_Public);
    Class->ReplaceSuperStruct(UObject::StaticClass());

    // More fields than the short-range sort handles, declared out of order; number suffixes
    // count as text ("_10" before "_2"). A name shows the spelling it was first made with.
    const TCHAR* Declared[] = {TEXT("NsfZulu"), TEXT("nsfitem_2"), TEXT("NsfEcho"), TEXT("NsfItem_10"),
                               TEXT("nsfalpha"), TEXT("NsfMike"), TEXT("nsfbravo"), TEXT("NsfItem_1"),
                               TEXT("NsfYankee"), TEXT("nsfcharlie"), TEXT("NsfDelta"), TEXT("nsfx"),
                               TEXT("NsfGolf"), TEXT("nsffoxtrot"), TEXT("NsfHotel"), TEXT("nsfindia"),
                               TEXT("NsfJuliet"), TEXT("nsfkilo"), TEXT("NsfLima"), TEXT("nsfnovember")};
    const TCHAR* Expected[] = {TEXT("nsfalpha"), TEXT("nsfbravo"), TEXT("nsfcharlie"), TEXT("NsfDelta"),
                               TEXT("NsfEcho"), TEXT("nsffoxtrot"), TEXT("NsfGolf"), TEXT("NsfHotel"),
                               TEXT("nsfindia"), TEXT("NsfItem_1"), TEXT("NsfItem_10"), TEXT("nsfitem_2"),
                               TEXT("NsfJuliet"), TEXT("nsfkilo"), TEXT("NsfLima"), TEXT("NsfMike"),
                               TEXT("nsfnovember"), TEXT("nsfx"), TEXT("NsfYankee"), TEXT("NsfZulu")};
    const FPropertyType& Int = VtReflection::TPropertyTypeOf<int32>::Type;
    for (const TCHAR* Name : Declared)
    {
        CreatePropertyOfType(Class, FName(Name), Int, 0, CPF_Net);
    }
    // One unflagged property checks that members without the net flag stay out.
    CreatePropertyOfType(Class, FName(TEXT("NsfNotReplicated")), Int, 0, 0);
    Class->Bind();
    LinkStructure(Class, true);

    ASSERT_EQ(Class->NetFields.Num(), int32(sizeof(Expected) / sizeof(Expected[0])));
    for (int32 Index = 0; Index < Class->NetFields.Num(); ++Index)
    {
        // Compared ignoring case because the expected spellings may differ from the ones the names
        // were first made with. NsfItem_1 comes before NsfItem_10 because the shorter name is a
        // prefix of the longer one.
        EXPECT_TRUE(Class->NetFields[Index]->GetName().Equals(Expected[Index], ESearchCase::IgnoreCase))
            << Index;
    }
}
