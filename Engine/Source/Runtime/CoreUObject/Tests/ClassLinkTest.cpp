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
    ASSERT_EQ(Class->NetFields.Num(), 4);
    for (int32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_EQ(Class->NetFields[Index]->GetFName(), FName(Expected[Index])) << Index;
    }

    // One record per element of each replicated property, in the order of their offsets.
    ASSERT_EQ(Class->ReplicationRecords.Num(), 5);
    int32 LastOffset = -1;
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
    // count as text ("Item_10" before "Item_2").
    const TCHAR* Declared[] = {TEXT("Zulu"), TEXT("item_2"), TEXT("Echo"), TEXT("Item_10"), TEXT("alpha"),
                               TEXT("Mike"), TEXT("bravo"), TEXT("Item_1"), TEXT("Yankee"), TEXT("charlie"),
                               TEXT("Delta"), TEXT("x"), TEXT("Golf"), TEXT("foxtrot"), TEXT("Hotel"),
                               TEXT("india"), TEXT("Juliet"), TEXT("kilo"), TEXT("Lima"), TEXT("november")};
    const TCHAR* Expected[] = {TEXT("alpha"), TEXT("bravo"), TEXT("charlie"), TEXT("Delta"), TEXT("Echo"),
                               TEXT("foxtrot"), TEXT("Golf"), TEXT("Hotel"), TEXT("india"), TEXT("Item_1"),
                               TEXT("Item_10"), TEXT("item_2"), TEXT("Juliet"), TEXT("kilo"), TEXT("Lima"),
                               TEXT("Mike"), TEXT("november"), TEXT("x"), TEXT("Yankee"), TEXT("Zulu")};
    const FPropertyType& Int = VtReflection::TPropertyTypeOf<int32>::Type;
    for (const TCHAR* Name : Declared)
    {
        CreatePropertyOfType(Class, FName(Name), Int, 0, CPF_Net);
    }
    CreatePropertyOfType(Class, FName(TEXT("NotReplicated")), Int, 0, 0);
    Class->Bind();
    LinkStructure(Class, true);

    ASSERT_EQ(Class->NetFields.Num(), int32(sizeof(Expected) / sizeof(Expected[0])));
    for (int32 Index = 0; Index < Class->NetFields.Num(); ++Index)
    {
        EXPECT_EQ(Class->NetFields[Index]->GetName(), FString(Expected[Index])) << Index;
    }
}
