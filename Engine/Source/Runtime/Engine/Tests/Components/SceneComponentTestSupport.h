// Shared set-up of the scene component tests: components made in the transient package or in
// an owner actor, a game world to register them with, and captures of the "PIE" message log
// and of the global log.
#pragma once

#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/Actor.h"
#include "Logging/MessageLog.h"
#include "Misc/LogRedirector.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

// A scene component that counts what the movement paths do to it.
class USceneProbeComponent : public USceneComponent
{
    VT_DECLARE_CLASS(USceneProbeComponent, USceneComponent, 0, 0, "/Script/SceneComponentTests", "Engine")
public:
    explicit USceneProbeComponent(const FObjectInitializer& ObjectInitializer) : USceneComponent(ObjectInitializer) {}

    // Counts every transform update, then runs the base behaviour so the component still moves as
    // normal.
    virtual void OnUpdateTransform(bool bSkipPhysicsMove) override
    {
        ++TransformUpdates;
        Super::OnUpdateTransform(bSkipPhysicsMove);
    }
    virtual void UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps, bool bDoNotifies,
                                const TArray<FOverlapInfo>* OverlapsAtEndLocation) override
    {
        // Calls made while movement updates are being deferred are not counted, but the base
        // update still runs, so OverlapUpdates counts only immediate overlap updates.
        if (!IsDeferringMovementUpdates())
        {
            ++OverlapUpdates;
            // A null pending list is recorded as 0, which tells it apart from the starting -1.
            LastPendingOverlapCount = PendingOverlaps != nullptr ? PendingOverlaps->Num() : 0;
            bLastHadOverlapsAtEnd = OverlapsAtEndLocation != nullptr;
        }
        Super::UpdateOverlaps(PendingOverlaps, bDoNotifies, OverlapsAtEndLocation);
    }

    int32 TransformUpdates = 0;
    int32 OverlapUpdates = 0;
    // Stays -1 until the first counted overlap update, so a test can tell that none happened.
    int32 LastPendingOverlapCount = -1;
    bool bLastHadOverlapsAtEnd = false;
    // Items of the blocking hits handed out, in order.
    TArray<int32> DispatchedHitItems;

protected:
    // Does not call the base class, so no hit is sent on to the owner; only the hit's Item is
    // recorded, in arrival order.
    virtual void DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit) override
    {
        (void)Owner;
        DispatchedHitItems.Add(BlockingHit.Item);
    }
};

// Records the messages of every message log, with the log's name.
class FPIELogCapture
{
public:
    struct FRecorder : public IMessageLogBackend
    {
        virtual void SubmitMessage(const TSharedPtr<FTokenMessage>& Message) override { Messages.Add(Message); }
        virtual void SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& InMessages) override
        {
            for (const TSharedPtr<FTokenMessage>& Message : InMessages)
            {
                Messages.Add(Message);
            }
        }
        virtual void NewPage(const FText&) override {}
        virtual void Notify(const FText&, int32, int32) override {}
        virtual void Open() override {}
        // Returns the count of every message recorded, whatever argument is passed.
        virtual int32 NumMessages(int32) override { return Messages.Num(); }
        TArray<TSharedPtr<FTokenMessage>> Messages;
    };

    // Every backend request records the requested log name and hands back the same shared
    // recorder. The lambda keeps a pointer to this object's LogNames, so the capture must stay at
    // one address while the provider is installed.
    FPIELogCapture() : Recorder(MakeShared<FRecorder>())
    {
        TSharedPtr<FRecorder> Captured = Recorder;
        TArray<FName>* Names = &LogNames;
        FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>::CreateLambda(
            [Captured, Names](const FName& LogName) -> TSharedPtr<IMessageLogBackend> {
                Names->Add(LogName);
                return Captured;
            });
    }
    // Puts back an empty delegate rather than any earlier provider, so two captures must not
    // overlap in time.
    ~FPIELogCapture() { FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>(); }

    // The texts of the messages sent to the "PIE" log.
    TArray<FString> PIETexts() const
    {
        TArray<FString> Result;
        // The Index-th message is paired with the Index-th requested log name; messages with no
        // matching name are skipped.
        for (int32 Index = 0; Index < Recorder->Messages.Num(); ++Index)
        {
            if (Index < LogNames.Num() && LogNames[Index] == FName(TEXT("PIE")))
            {
                const TArray<TSharedPtr<FMessageToken>>& Tokens = Recorder->Messages[Index]->GetMessageTokens();
                // Takes the last token's text when there are at least two tokens, so a message of
                // a severity token and a text token gives the text; a single-token message gives
                // an empty string.
                Result.Add(Tokens.Num() > 1 ? Tokens.Last()->GetDisplayText().ToString() : FString());
            }
        }
        return Result;
    }

    TSharedPtr<FRecorder> Recorder;
    TArray<FName> LogNames;
};

// Captures the global log's lines while it exists.
class FSceneLogCapture : public FOutputDevice
{
public:
    // Attaches to the global log for its whole lifetime, so the object must be destroyed before
    // the global log is.
    FSceneLogCapture() { GetGlobalLog()->AddDevice(this); }
    ~FSceneLogCapture() { GetGlobalLog()->RemoveDevice(this); }
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        (void)Verbosity;
        (void)Category;
        // A null line is stored as an empty string, so Lines keeps one entry per write.
        Lines.Add(FString(Text != nullptr ? Text : TEXT("")));
    }
    bool HasLineContaining(const TCHAR* Fragment)
    {
        // Flushes lines queued from other threads first, so messages logged just before the call
        // are searched too.
        GetGlobalLog()->FlushThreadedLines();
        for (const FString& Line : Lines)
        {
            if (Line.Contains(Fragment))
            {
                return true;
            }
        }
        return false;
    }
    TArray<FString> Lines;
};

class SceneComponentTestBase : public testing::Test
{
protected:
    // Starts the object system before each test, which NewObject in the helpers needs.
    void SetUp() override { StartObjectSystemForEngineTests(); }

    template <class T = USceneComponent>
    T* NewComponent(UObject* Outer = nullptr)
    {
        // A null Outer falls back to the transient package; passing an actor makes the component
        // belong to that actor.
        return NewObject<T>(Outer != nullptr ? Outer : GetTransientPackageObject(), T::StaticClass());
    }

    AActor* NewActor()
    {
        return NewObject<AActor>(GetTransientPackageObject(), AActor::StaticClass());
    }

    // A game world with its persistent level; components registered with it are in a game.
    UWorld* NewGameWorld()
    {
        UWorld* World = NewObject<UWorld>(GetTransientPackageObject(), UWorld::StaticClass());
        // Marking the world as a game world is what makes components registered with it count as
        // being in a game.
        World->WorldKind = EWorldKind::Game;
        return World;
    }
};

// Component-wise comparison of world transforms within Tolerance.
inline testing::AssertionResult TransformsNear(const FTransform& A, const FTransform& B, float Tolerance = 1.e-3f)
{
    // The whole transform, including rotation and scale, is compared within Tolerance, but a
    // failure message prints only the two translations.
    if (A.NearlyEquals(B, Tolerance))
    {
        return testing::AssertionSuccess();
    }
    const FVector TA = A.GetTranslation();
    const FVector TB = B.GetTranslation();
    return testing::AssertionFailure() << "translations (" << TA.X << ", " << TA.Y << ", " << TA.Z << ") and (" << TB.X
                                       << ", " << TB.Y << ", " << TB.Z << ") or rotation/scale differ";
}

inline testing::AssertionResult VectorsNear(const FVector& A, const FVector& B, float Tolerance = 1.e-3f)
{
    // Passes when each of X, Y and Z differs by no more than Tolerance.
    if (A.Equals(B, Tolerance))
    {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ") vs (" << B.X << ", " << B.Y
                                       << ", " << B.Z << ")";
}
