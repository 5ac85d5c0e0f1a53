// Native stand-ins for data-defined content: found by every path lookup as if loaded from
// their packages, and the constructor-time finders that game constructors use.
#include "QVXTestSupport.h"

#include "GameFramework/Pawn.h"
#include "StandIns/ContentStandIn.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Linker.h"
#include "UObject/ReflectionTraits.h"

// A stand-in of the test program: the class "StandInProbe_C" of "/Game/Tests/StandInProbe".
class AStandInProbe_C : public AActor
{
    QVX_DECLARE_STAND_IN(AStandInProbe_C, AActor, "/Game/Tests/StandInProbe", "Engine")
public:
    explicit AStandInProbe_C(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer) {}
};

namespace
{
// What the next constructed finder probe looks up; null for constructions of no test (the
// class default object).
struct FFinderRequest
{
    const TCHAR* Path;
    UClass* BaseClass;
    bool bClassFinder;
};
const FFinderRequest* GFinderRequest = nullptr;
} // namespace

// An object whose constructor runs one finder, as a game class's constructor does.
class UFinderProbe : public UObject
{
    VT_DECLARE_CLASS(UFinderProbe, UObject, 0, 0, "/Script/QVXTests", "Engine")
public:
    explicit UFinderProbe(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer)
    {
        if (GFinderRequest != nullptr)
        {
            Found = GFinderRequest->bClassFinder ? FindClassAtConstruction(GFinderRequest->Path, GFinderRequest->BaseClass)
                                                 : FindAssetAtConstruction(GFinderRequest->Path, GFinderRequest->BaseClass);
        }
    }

    UObject* Found = nullptr;
};

// Finds the stand-in as a game class does: once per process, from its first construction
// (its default object, made while the object system registers the compiled-in classes).
class UStandInUser : public UObject
{
    VT_DECLARE_CLASS(UStandInUser, UObject, 0, 0, "/Script/QVXTests", "Engine")
public:
    explicit UStandInUser(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer)
    {
        static UClass* const ProbeClass = FindClassAtConstruction(TEXT("/Game/Tests/StandInProbe"), AActor::StaticClass());
        FoundClass = ProbeClass;
    }

    UClass* FoundClass = nullptr;
};

VT_IMPLEMENT_CLASS(AStandInProbe_C, UObject)
VT_IMPLEMENT_CLASS(UFinderProbe, UObject)
VT_IMPLEMENT_CLASS(UStandInUser, UObject)

namespace
{
UObject* RunFinder(const FFinderRequest& Request)
{
    StartObjectSystemForGameTests();
    GFinderRequest = &Request;
    UFinderProbe* Probe = NewObject<UFinderProbe>(GetTransientPackageObject(), UFinderProbe::StaticClass());
    GFinderRequest = nullptr;
    return Probe->Found;
}

// Errors of the default-properties feedback device that name Text.
int32 FeedbackErrorsWith(const FString& Text)
{
    int32 Count = 0;
    for (const FString& Error : FDefaultPropertiesFeedback::Get().Errors)
    {
        Count += Error.Contains(Text, ESearchCase::CaseSensitive) ? 1 : 0;
    }
    return Count;
}
} // namespace

TEST(StandInTest, RegisteredUnderContentPackageWithoutLoading)
{
    StartObjectSystemForGameTests();
    UClass* Class = AStandInProbe_C::StaticClass();
    EXPECT_EQ(Utf8(Class->GetPathName()), "/Game/Tests/StandInProbe.StandInProbe_C");
    UPackage* Package = Class->GetOutermost();
    EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlag_CompiledIn));

    // Every lookup form finds the class in memory; the package never gets a linker.
    struct FCase { const TCHAR* Path; };
    const FCase Cases[] = {
        { TEXT("/Game/Tests/StandInProbe.StandInProbe_C") },
        { TEXT("Zedurerud'/Game/Tests/StandInProbe.StandInProbe_C'") },
        { TEXT("Class'/Game/Tests/StandInProbe.StandInProbe_C'") },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(LoadClassOfBase(AActor::StaticClass(), nullptr, Case.Path, nullptr, LoadFlag_None, nullptr), Class)
            << Utf8(Case.Path);
        EXPECT_EQ(StaticLoadObject(UClass::StaticClass(), nullptr, Case.Path), Class) << Utf8(Case.Path);
        EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, Case.Path), Class) << Utf8(Case.Path);
        EXPECT_EQ(FindObject<UClass>(nullptr, Case.Path), Class) << Utf8(Case.Path);
    }
    EXPECT_EQ(FindObject<UClass>(ANY_PACKAGE, TEXT("StandInProbe_C")), Class);
    EXPECT_EQ(GetLinkerMap().Find(Package), nullptr);
    EXPECT_FALSE(Package->HasAnyFlags(RF_LoadedFromPackage));

    // The base check of the class loader still applies.
    EXPECT_EQ(LoadClassOfBase(APawn::StaticClass(), nullptr, TEXT("/Game/Tests/StandInProbe.StandInProbe_C"), nullptr,
                              LoadFlag_None, nullptr),
              nullptr);
}

TEST(StandInTest, ConstructorFindersFindStandIn)
{
    UClass* Class = AStandInProbe_C::StaticClass();
    struct FCase { const TCHAR* Path; bool bClassFinder; UClass* BaseClass; };
    const FCase Cases[] = {
        // The class finder completes a path without a dot with its last segment and "_C".
        { TEXT("/Game/Tests/StandInProbe"), true, AActor::StaticClass() },
        { TEXT("/Game/Tests/StandInProbe.StandInProbe_C"), true, AActor::StaticClass() },
        { TEXT("Zedurerud'/Game/Tests/StandInProbe.StandInProbe_C'"), true, AActor::StaticClass() },
        { TEXT("Zedurerud'/Game/Tests/StandInProbe'"), true, UObject::StaticClass() },
        // The asset finder loads whatever object the full path names.
        { TEXT("/Game/Tests/StandInProbe.StandInProbe_C"), false, UClass::StaticClass() },
        { TEXT("Zedurerud'/Game/Tests/StandInProbe.StandInProbe_C'"), false, nullptr },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RunFinder({ Case.Path, Case.BaseClass, Case.bClassFinder }), Class) << Utf8(Case.Path);
    }
}

// The default object of a class made in the same registration pass already finds the
// stand-in, and later objects get the same class.
TEST(StandInTest, FoundDuringStartUpRegistration)
{
    StartObjectSystemForGameTests();
    const UStandInUser* Defaults = static_cast<const UStandInUser*>(UStandInUser::StaticClass()->GetDefaultObject(false));
    ASSERT_NE(Defaults, nullptr);
    EXPECT_EQ(Defaults->FoundClass, AStandInProbe_C::StaticClass());
    UStandInUser* Later = NewObject<UStandInUser>(GetTransientPackageObject(), UStandInUser::StaticClass());
    EXPECT_EQ(Later->FoundClass, AStandInProbe_C::StaticClass());
}

TEST(StandInTest, FinderFailuresAreReported)
{
    StartObjectSystemForGameTests();
    struct FCase { const TCHAR* Path; bool bClassFinder; UClass* BaseClass; const TCHAR* Reported; };
    const FCase Cases[] = {
        { TEXT("/Game/Tests/NoSuchStandIn"), true, AActor::StaticClass(),
          TEXT("CDO Constructor (FinderProbe): Failed to find /Game/Tests/NoSuchStandIn.NoSuchStandIn_C\n") },
        // Found, but of another base.
        { TEXT("/Game/Tests/StandInProbe"), true, APawn::StaticClass(),
          TEXT("CDO Constructor (FinderProbe): Failed to find /Game/Tests/StandInProbe.StandInProbe_C\n") },
        // The asset finder appends no "_C".
        { TEXT("Zedurerud'/Game/Tests/StandInProbe'"), false, nullptr,
          TEXT("CDO Constructor (FinderProbe): Failed to find /Game/Tests/StandInProbe.StandInProbe\n") },
    };
    for (const FCase& Case : Cases)
    {
        const int32 Before = FeedbackErrorsWith(Case.Reported);
        EXPECT_EQ(RunFinder({ Case.Path, Case.BaseClass, Case.bClassFinder }), nullptr) << Utf8(Case.Path);
        EXPECT_EQ(FeedbackErrorsWith(Case.Reported), Before + 1) << Utf8(Case.Path);
    }

    // Outside a construction the report names no class.
    const int32 Before = FeedbackErrorsWith(TEXT("CDO Constructor (Unknown): Failed to find /Game/Elsewhere\n"));
    ReportObjectFinderFailure(TEXT("/Game/Elsewhere"));
    EXPECT_EQ(FeedbackErrorsWith(TEXT("CDO Constructor (Unknown): Failed to find /Game/Elsewhere\n")), Before + 1);
}

TEST(StandInDeathTest, FindersOutsideConstructorsAreFatal)
{
    StartObjectSystemForGameTests();
    EXPECT_EXIT(FindClassAtConstruction(TEXT("/Game/Tests/StandInProbe"), AActor::StaticClass()), testing::ExitedWithCode(3),
                "FObjectFinders can't be used outside of constructors to find /Game/Tests/StandInProbe");
    EXPECT_EXIT(FindAssetAtConstruction(TEXT("/Game/Tests/StandInProbe.StandInProbe_C")), testing::ExitedWithCode(3),
                "FObjectFinders can't be used outside of constructors to find /Game/Tests/StandInProbe.StandInProbe_C");
}

// The name rule of stand-ins, checked when they are declared: a wrong name fails the build.
static_assert(QVXStandIns::IsStandInName("/Game/Props/Blueprints/QVX_Player_Controller", "AQVX_Player_Controller_C"));
static_assert(QVXStandIns::IsStandInName("/Game/Props/Blueprints/Hud/BP_HUD", "ABP_HUD_C"));
static_assert(!QVXStandIns::IsStandInName("/Game/Props/Blueprints/Hud/BP_HUD", "ABP_HUD"));
static_assert(!QVXStandIns::IsStandInName("/Game/Props/Blueprints/Hud/BP_HUD", "ABP_HUD_Cx"));
static_assert(!QVXStandIns::IsStandInName("/Game/Props/Blueprints/Hud/BP_HUD", "ABP_HU_C"));
static_assert(!QVXStandIns::IsStandInName("/Script/QVX/BP_HUD", "ABP_HUD_C"));
