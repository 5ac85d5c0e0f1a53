// Tracing the chain of references that keeps an object alive, and its text form.
#include "UObject/ArchiveTraceRoute.h"

#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectMarks.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A reflected struct, so that a reference held inside a struct member can be traced; the route
// names this struct's Target property.
struct FTraceTestSlot
{
    int32 Weight = 0;
    UObject* Target = nullptr;
};
VT_REFLECTED_STRUCT(FTraceTestSlot)
VT_IMPLEMENT_STRUCT(FTraceTestSlot, "/Script/ReferencePathTests", 0,
    VT_PROPERTY(Weight, 0)
    VT_PROPERTY(Target, 0))

class UTraceTestNode : public UObject
{
    VT_DECLARE_CLASS(UTraceTestNode, UObject, 0, 0, "/Script/ReferencePathTests", "Engine")
public:
    explicit UTraceTestNode(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Three ways to hold a reference: through an array, through a nested struct and through a
    // direct member.
    TArray<UObject*> Items;
    FTraceTestSlot Slot;
    UObject* Direct = nullptr;
};

VT_IMPLEMENT_CLASS(UTraceTestNode, UObject,
    VT_PROPERTY(Items, 0)
    VT_PROPERTY(Slot, 0)
    VT_PROPERTY(Direct, 0))

namespace
{
// Each character is cut down to a char, so that gtest can print the strings; the names compared
// here come from TEXT literals.
std::string Narrow(const FString& Text)
{
    std::string Result;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        Result += char(Text[Index]);
    }
    return Result;
}

// Returns null when no property of that name is in the chain, which SetUp then reports as a
// failure.
UProperty* FindMember(UStruct* Struct, const TCHAR* Name)
{
    for (UProperty* Property = Struct->PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        if (Property->GetFName() == FName(Name))
        {
            return Property;
        }
    }
    return nullptr;
}

class FReferencePathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!UObjectInitialized())
        {
            // Queued classes are registered before the first initialisation only.
            RegisterQueuedClasses();
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        UTraceTestNode::StaticBuildClass();
        // The counter gives every test its own package, so node names reused across tests never
        // collide.
        const FString PackageName = FString::Printf(TEXT("/Temp/ReferencePathTest%d"), ++PackageCounter);
        Package = CreatePackage(nullptr, *PackageName);
        ItemsProperty = FindMember(UTraceTestNode::StaticClass(), TEXT("Items"));
        DirectProperty = FindMember(UTraceTestNode::StaticClass(), TEXT("Direct"));
        SlotTargetProperty = FindMember(GetReflectedStruct<FTraceTestSlot>(), TEXT("Target"));
        ASSERT_NE(ItemsProperty, nullptr);
        ASSERT_NE(DirectProperty, nullptr);
        ASSERT_NE(SlotTargetProperty, nullptr);
    }

    void TearDown() override
    {
        // Every node is unrooted and its references cleared, so no route from one test's objects
        // survives into the next.
        for (UTraceTestNode* Node : Nodes)
        {
            Node->RemoveFromRoot();
            Node->Items.Empty();
            Node->Slot.Target = nullptr;
            Node->Direct = nullptr;
        }
    }

    UTraceTestNode* MakeNode(const TCHAR* Name, uint32 Flags = 0)
    {
        UTraceTestNode* Node = NewObject<UTraceTestNode>(Package, UTraceTestNode::StaticClass(), FName(Name), Flags);
        Nodes.push_back(Node);
        return Node;
    }

    UTraceTestNode* MakeRoot(const TCHAR* Name)
    {
        UTraceTestNode* Node = MakeNode(Name);
        Node->AddToRoot();
        return Node;
    }

    // The route as (object, property) pairs in map order.
    static std::vector<std::pair<UObject*, UProperty*>> Entries(const TMap<UObject*, UProperty*>& Route)
    {
        std::vector<std::pair<UObject*, UProperty*>> Result;
        for (const auto& Pair : Route)
        {
            Result.emplace_back(Pair.Key, Pair.Value);
        }
        return Result;
    }

    static inline int32 PackageCounter = 0;
    UPackage* Package = nullptr;
    std::vector<UTraceTestNode*> Nodes;
    UProperty* ItemsProperty = nullptr;
    UProperty* DirectProperty = nullptr;
    UProperty* SlotTargetProperty = nullptr;
};

using FRoute = std::vector<std::pair<UObject*, UProperty*>>;
}

TEST_F(FReferencePathTest, TracesChainThroughArrayAndStruct)
{
    UTraceTestNode* Root = MakeRoot(TEXT("Root"));
    UTraceTestNode* Decoy = MakeNode(TEXT("Decoy"));
    UTraceTestNode* Holder = MakeNode(TEXT("Holder"));
    UTraceTestNode* Target = MakeNode(TEXT("Target"));
    Root->Items.Add(Decoy);
    Root->Items.Add(Holder);
    Holder->Slot.Target = Target;

    // The arguments are the target, whether transient objects are followed (see the transient
    // test) and the keep flags that make a target live on its own (see the kept test).
    const TMap<UObject*, UProperty*> Route = FArchiveTraceRoute::FindRootPath(Target, true, 0);
    // Each entry names the property through which that object refers to the entry before it; the
    // target's own entry has none. Decoy is held in the same array but leads nowhere.
    const FRoute Expected = {{Target, nullptr}, {Holder, SlotTargetProperty}, {Root, ItemsProperty}};
    EXPECT_EQ(Entries(Route), Expected);

    const FString Text = FArchiveTraceRoute::FormatRootPath(Route, Target);
    // The middle line has no marker, yet keeps the separating space before the property, which
    // gives two spaces.
    const FString ExpectedText = TEXT("   ") + Target->GetFullName() + TEXT(" [target]\r\n") +
        TEXT("   ") + Holder->GetFullName() + TEXT("  (") + SlotTargetProperty->GetFullName() + TEXT(")\r\n") +
        TEXT("   ") + Root->GetFullName() + TEXT(" (root) (") + ItemsProperty->GetFullName() + TEXT(")\r\n");
    EXPECT_EQ(Narrow(Text), Narrow(ExpectedText));

    // Tracing leaves no marks and no flags behind.
    EXPECT_EQ(GetObjectMarks(Target), 0u);
    EXPECT_EQ(GetObjectMarks(Holder), 0u);
    EXPECT_TRUE(Root->HasAnyFlags(RF_RootSet));
    EXPECT_FALSE(Holder->HasAnyFlags(RF_RootSet));
}

TEST_F(FReferencePathTest, DirectRootReferenceListsMarkers)
{
    UTraceTestNode* Root = MakeRoot(TEXT("StandaloneRoot"));
    // A standalone root is printed with "(standalone)" after "(root)".
    Root->SetFlags(RF_Standalone);
    UTraceTestNode* Target = MakeNode(TEXT("DirectTarget"));
    Root->Direct = Target;

    const TMap<UObject*, UProperty*> Route = FArchiveTraceRoute::FindRootPath(Target, true, 0);
    EXPECT_EQ(Entries(Route), (FRoute{{Target, nullptr}, {Root, DirectProperty}}));
    EXPECT_EQ(Narrow(FArchiveTraceRoute::FormatRootPath(Route, Target)),
              Narrow(TEXT("   ") + Target->GetFullName() + TEXT(" [target]\r\n   ") + Root->GetFullName() +
                     TEXT(" (root) (standalone) (") + DirectProperty->GetFullName() + TEXT(")\r\n")));
    Root->ClearFlags(RF_Standalone);
}

TEST_F(FReferencePathTest, TransientObjectsAreFollowedOnlyWhenAsked)
{
    UTraceTestNode* Root = MakeRoot(TEXT("TransientRoot"));
    UTraceTestNode* Middle = MakeNode(TEXT("TransientMiddle"), RF_Transient);
    UTraceTestNode* Target = MakeNode(TEXT("BehindTransient"));
    Root->Direct = Middle;
    Middle->Direct = Target;

    // Without transient objects the only link through Middle is skipped, so the route is empty and
    // the text reports no rooting.
    const TMap<UObject*, UProperty*> Without = FArchiveTraceRoute::FindRootPath(Target, false, 0);
    EXPECT_EQ(Without.Num(), 0);
    EXPECT_EQ(Narrow(FArchiveTraceRoute::FormatRootPath(Without, Target)), "   (Object is not currently rooted)\r\n");

    const TMap<UObject*, UProperty*> With = FArchiveTraceRoute::FindRootPath(Target, true, 0);
    EXPECT_EQ(Entries(With), (FRoute{{Target, nullptr}, {Middle, DirectProperty}, {Root, DirectProperty}}));
}

TEST_F(FReferencePathTest, UnrootedAndKeptTargets)
{
    // A self-reference makes no link: the object stays unrooted.
    UTraceTestNode* Loner = MakeNode(TEXT("Loner"));
    Loner->Direct = Loner;
    // A null target also gives an empty route.
    EXPECT_EQ(FArchiveTraceRoute::FindRootPath(Loner, true, 0).Num(), 0);
    EXPECT_EQ(FArchiveTraceRoute::FindRootPath(nullptr, true, 0).Num(), 0);

    // A target that carries a keep flag is its own reason to live.
    UTraceTestNode* Kept = MakeNode(TEXT("Kept"), RF_Standalone);
    // Kept carries a flag named in the keep flags, so its route is its own entry alone.
    const TMap<UObject*, UProperty*> Route = FArchiveTraceRoute::FindRootPath(Kept, true, RF_Standalone);
    EXPECT_EQ(Entries(Route), (FRoute{{Kept, nullptr}}));
    EXPECT_EQ(Narrow(FArchiveTraceRoute::FormatRootPath(Route, Kept)),
              Narrow(TEXT("   ") + Kept->GetFullName() + TEXT(" [target] (standalone)\r\n")));
}

TEST_F(FReferencePathTest, EarlierRootInObjectArrayWinsATie)
{
    UTraceTestNode* RootA = MakeRoot(TEXT("TieRootA"));
    UTraceTestNode* RootB = MakeRoot(TEXT("TieRootB"));
    UTraceTestNode* Target = MakeNode(TEXT("SharedTarget"));
    // Freed indices are reused, so creation order does not give array order.
    UTraceTestNode* Earlier = RootA->GetObjectIndex() < RootB->GetObjectIndex() ? RootA : RootB;
    UTraceTestNode* Later = Earlier == RootA ? RootB : RootA;
    // Earlier holds the target in Items and Later in Direct, so the expected Items entry shows the
    // choice follows the object index, not the member.
    Later->Direct = Target;
    Earlier->Items.Add(Target);

    EXPECT_EQ(Entries(FArchiveTraceRoute::FindRootPath(Target, true, 0)),
              (FRoute{{Target, nullptr}, {Earlier, ItemsProperty}}));
}

TEST_F(FReferencePathTest, EachStepNamesThePropertyToTheNextObject)
{
    // The root refers to the holder first and to the target later. The route runs through the
    // holder, so the root's entry must name the array it holds the holder in, not the member
    // that points at the target.
    UTraceTestNode* Root = MakeRoot(TEXT("TwoWayRoot"));
    UTraceTestNode* Holder = MakeNode(TEXT("TwoWayHolder"));
    UTraceTestNode* Target = MakeNode(TEXT("TwoWayTarget"));
    Root->Items.Add(Holder);
    Root->Direct = Target;
    Holder->Direct = Target;

    const FRoute Route = Entries(FArchiveTraceRoute::FindRootPath(Target, true, 0));
    // Root->Direct would give a route of two entries, but the expected route has three, going
    // through the holder that Root reaches first in Items.
    ASSERT_EQ(Route.size(), 3u);
    EXPECT_EQ(Route[1], (std::pair<UObject*, UProperty*>(Holder, DirectProperty)));
    EXPECT_EQ(Route[2], (std::pair<UObject*, UProperty*>(Root, ItemsProperty)));
}
