// Pain-causing volumes: entry pain, the pain timer over the pawns inside, the damage type and
// amount, and the reset of a volume switched off at run time.
#include "GameFramework/ActorTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/DamageEvents.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/PainCausingVolume.h"
#include "GameFramework/Pawn.h"
#include "UObject/ReflectionTraits.h"

// A volume whose root is a primitive, so that pawns can be made to overlap it.
class APainTestVolume : public APainCausingVolume
{
    VT_DECLARE_CLASS(APainTestVolume, APainCausingVolume, 0, 0, "/Script/EngineTests", "Engine")
public:
    // Gives the volume a primitive root. Overlap and ClearOverlaps cast that root to
    // UPrimitiveComponent and use the result without a check, so the root has to be a primitive.
    explicit APainTestVolume(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        RootComponent = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Shape")));
    }
};

// Records the damage it takes; its current physics volume is what the test says.
class APainTestPawn : public APawn
{
    VT_DECLARE_CLASS(APainTestPawn, APawn, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit APainTestPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        RootComponent = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("Body")));
    }
    // Records each call and returns the full amount without running the base pawn's damage
    // handling, so every hit a volume deals shows up in Hits, in call order.
    float TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator,
                     AActor* DamageCauser) override
    {
        Hits.push_back({DamageAmount, DamageEvent.DamageTypeClass, EventInstigator, DamageCauser});
        return DamageAmount;
    }
    // Returns only what the test put in CurrentVolume, which is null by default; the tests set it
    // to pick which overlapping volume counts as the pawn's own.
    UObject* GetPawnPhysicsVolume() const override { return CurrentVolume; }

    struct FHit
    {
        float Amount;
        UClass* DamageType;
        AController* Instigator;
        AActor* Causer;
    };
    std::vector<FHit> Hits;
    APhysicsVolume* CurrentVolume = nullptr;
};

VT_IMPLEMENT_CLASS(APainTestVolume, UObject)
VT_IMPLEMENT_CLASS(APainTestPawn, UObject)

class PainCausingVolumeTest : public ActorTest::ActorTestBase
{
protected:
    // The base setup runs first and then play starts, so every test spawns its actors into a world
    // that is already playing.
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        StartPlay();
    }

    // Pawn inside Volume as far as the volume's overlaps tell.
    static void Overlap(APainCausingVolume* Volume, APawn* Pawn)
    {
        // Fakes an overlap without any collision by appending an entry that names the pawn's root
        // to the volume root's OverlappingComponents; calling it twice for one pair appends two
        // entries.
        FOverlapInfo Info;
        Info.OverlapInfo.Component = Cast<UPrimitiveComponent>(Pawn->GetRootComponent());
        Cast<UPrimitiveComponent>(Volume->GetRootComponent())->OverlappingComponents.Add(Info);
    }

    static void ClearOverlaps(APainCausingVolume* Volume)
    {
        // Once the list is empty, the volume sees no overlapping pawn at all.
        Cast<UPrimitiveComponent>(Volume->GetRootComponent())->OverlappingComponents.Reset();
    }

    bool TimerRuns(const APainCausingVolume* Volume) const
    {
        return World->GetTimerManager().IsTimerActive(Volume->PainTimerHandle);
    }

    // Advances the timers Frames times by DeltaSeconds each; the tests use 10 × 0.25 s, which is
    // 2.5 s of timer time.
    void RunFrames(int32 Frames, float DeltaSeconds)
    {
        for (int32 Frame = 0; Frame < Frames; ++Frame)
        {
            TickTimers(DeltaSeconds);
        }
    }
};

TEST_F(PainCausingVolumeTest, EntryPainNeedsADamageableActorAndTheTimerStartsEitherWay)
{
    // Hits is the expected number of entry hits and bTimer the expected timer state; bTimer is
    // true in all four cases, even for the volume that is switched off.
    struct FCase { const TCHAR* Name; bool bCanBeDamaged; bool bEntryPain; bool bPainCausing; size_t Hits; bool bTimer; };
    const FCase Cases[] = {
        {TEXT("hurt on entry"), true, true, true, 1, true},
        {TEXT("cannot be damaged"), false, true, true, 0, true},
        {TEXT("no entry pain"), true, false, true, 0, true},
        {TEXT("switched off"), true, true, false, 0, true},
    };
    for (const FCase& C : Cases)
    {
        APainTestVolume* Volume = Spawn<APainTestVolume>();
        APainTestPawn* Pawn = Spawn<APainTestPawn>();
        ASSERT_NE(Volume, nullptr);
        ASSERT_NE(Pawn, nullptr);
        // 4 damage per second over a 0.5 s interval makes each pain 4 × 0.5 = 2, the amount
        // checked below.
        Volume->DamagePerSec = 4.0f;
        Volume->PainInterval = 0.5f;
        Volume->bEntryPain = C.bEntryPain;
        Volume->bPainCausing = C.bPainCausing;
        Pawn->bCanBeDamaged = C.bCanBeDamaged;
        // Only the first case (damageable, entry pain on, pain causing) is expected to take a hit;
        // clearing any one of the three flags leaves Hits empty.
        Volume->ActorEnteredVolume(Pawn);
        EXPECT_EQ(Pawn->Hits.size(), C.Hits) << Utf8(C.Name);
        if (!Pawn->Hits.empty())
        {
            EXPECT_FLOAT_EQ(Pawn->Hits[0].Amount, 2.0f);
            EXPECT_EQ(Pawn->Hits[0].Causer, Volume);
            EXPECT_EQ(Pawn->Hits[0].DamageType, UDamageType::StaticClass());
        }
        EXPECT_EQ(TimerRuns(Volume), C.bTimer) << Utf8(C.Name);
        // A second entry does not start a second timer.
        const FTimerId Handle = Volume->PainTimerHandle;
        Volume->ActorEnteredVolume(Pawn);
        EXPECT_EQ(Volume->PainTimerHandle, Handle) << Utf8(C.Name);
    }
}

TEST_F(PainCausingVolumeTest, OnlyThePawnsCurrentVolumeHurtsItAndTheTimerStopsWhenTheVolumeEmpties)
{
    APainTestVolume* First = Spawn<APainTestVolume>();
    APainTestVolume* Second = Spawn<APainTestVolume>();
    APainTestPawn* Pawn = Spawn<APainTestPawn>();
    AController* Instigator = Spawn<AController>();
    ASSERT_NE(Instigator, nullptr);
    // Only First gets an instigator, so the Instigator check below also shows that every hit came
    // from First.
    First->DamageInstigator = Instigator;
    // With entry pain off on both volumes, every hit recorded afterwards comes from a timer.
    First->bEntryPain = false;
    Second->bEntryPain = false;
    Overlap(First, Pawn);
    Overlap(Second, Pawn);
    // Both volumes hold the pawn in their overlaps, but only First is the pawn's current volume.
    Pawn->CurrentVolume = First;
    First->ActorEnteredVolume(Pawn);
    Second->ActorEnteredVolume(Pawn);

    RunFrames(10, 0.25f);
    ASSERT_FALSE(Pawn->Hits.empty());
    for (const APainTestPawn::FHit& Hit : Pawn->Hits)
    {
        EXPECT_EQ(Hit.Causer, First);
        EXPECT_EQ(Hit.Instigator, Instigator);
        EXPECT_FLOAT_EQ(Hit.Amount, 1.0f);
    }
    EXPECT_TRUE(TimerRuns(Second)) << "a pawn still overlaps it";

    // With both overlap lists emptied, another 2.5 s of ticks is expected to stop both timers.
    ClearOverlaps(First);
    ClearOverlaps(Second);
    RunFrames(10, 0.25f);
    EXPECT_FALSE(TimerRuns(First));
    EXPECT_FALSE(TimerRuns(Second));
}

TEST_F(PainCausingVolumeTest, NoDamagePerSecondHurtsNobodyButTheTimerRunsUntilTheVolumeEmpties)
{
    APainTestVolume* Volume = Spawn<APainTestVolume>();
    APainTestPawn* Pawn = Spawn<APainTestPawn>();
    // At zero damage per second the pawn overlaps for 2.5 s without a single hit, yet the timer
    // keeps running until the overlap is cleared.
    Volume->DamagePerSec = 0.0f;
    Pawn->CurrentVolume = Volume;
    Overlap(Volume, Pawn);
    Volume->ActorEnteredVolume(Pawn);
    RunFrames(10, 0.25f);
    EXPECT_TRUE(Pawn->Hits.empty());
    EXPECT_TRUE(TimerRuns(Volume));
    ClearOverlaps(Volume);
    RunFrames(10, 0.25f);
    EXPECT_FALSE(TimerRuns(Volume));
}

TEST_F(PainCausingVolumeTest, AForeignDamageTypeIsReplacedAndAResetSwitchesPainBackOn)
{
    APainTestVolume* Volume = Spawn<APainTestVolume>();
    APainTestPawn* Pawn = Spawn<APainTestPawn>();
    // AActor's class is not a damage type class, and the recorded hit is expected to carry
    // UDamageType's class instead.
    Volume->DamageType = AActor::StaticClass();
    Volume->CausePainTo(Pawn);
    ASSERT_EQ(Pawn->Hits.size(), 1u);
    EXPECT_EQ(Pawn->Hits[0].DamageType, UDamageType::StaticClass());

    // The test requires this saved flag to be true before it switches pain off, because it later
    // expects Reset to leave bPainCausing true.
    ASSERT_TRUE(Volume->BACKUP_bPainCausing);
    // Switching pain off at run time makes the next entry deal nothing, so the hit count stays at
    // 1.
    Volume->bPainCausing = false;
    Volume->ActorEnteredVolume(Pawn);
    EXPECT_EQ(Pawn->Hits.size(), 1u);
    // After Reset turns bPainCausing back on, the next entry with the default settings adds the
    // second hit.
    Volume->Reset();
    EXPECT_TRUE(Volume->bPainCausing);
    Volume->ActorEnteredVolume(Pawn);
    EXPECT_EQ(Pawn->Hits.size(), 2u);
}
