// Classes of two test modules ("/Script/TestModuleA" and "/Script/TestModuleB") declared
// with the reflection macros.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <string>
#include <vector>

// Events recorded by the test classes and getters, in the order they happened.
std::vector<std::string>& RegistrationTestEvents();

// Module A.
class URegTestBase : public UObject
{
    VT_DECLARE_CLASS(URegTestBase, UObject, 0, 0, "/Script/TestModuleA", "Game")
public:
    explicit URegTestBase(const FObjectInitializer& ObjectInitializer);
};

class URegTestDerived : public URegTestBase
{
    VT_DECLARE_CLASS(URegTestDerived, URegTestBase, 0, 0, "/Script/TestModuleA", "Game")
public:
    explicit URegTestDerived(const FObjectInitializer& ObjectInitializer);
};

// Records the order of its registrations; a probe with QueueOnCompletion set queues that
// object while it completes.
class URegistrantProbe : public UObject
{
    VT_DECLARE_CLASS(URegistrantProbe, UObject, 0, 0, "/Script/TestModuleA", "Engine")
public:
    URegistrantProbe() {}
    explicit URegistrantProbe(EObjectFlags InFlags) : UObject(InFlags) {}

    virtual void CompleteRegistration(UClass* ClassOfClasses, const TCHAR* PackageName, const TCHAR* InName) override;

    int32 Completions = 0;
    URegistrantProbe* QueueOnCompletion = nullptr;
    const TCHAR* QueuedName = nullptr;
    static std::vector<std::u16string> CompletionOrder;
};

// Module B.
enum class ERegTestMood : uint8
{
    Calm,
    Angry,
};
VT_REFLECTED_ENUM(ERegTestMood)

struct FRegTestPoint
{
    int32 X = 0;
    int32 Y = 0;
};
VT_REFLECTED_STRUCT(FRegTestPoint)

class URegTestActor : public UObject
{
    VT_DECLARE_CLASS(URegTestActor, UObject, 0, 0, "/Script/TestModuleB", "Game")
public:
    explicit URegTestActor(const FObjectInitializer& ObjectInitializer);

    int32 Health = 100;
    FString Label;

    // Adds Amount to Health, reports the new value in Note and returns it.
    int32 Heal(int32 Amount, FString& Note);
    FString Describe(const FString& Prefix, bool bLoud) const;
    void Reset();
};

// One member of every supported kind.
class URegTestKinds : public UObject
{
    VT_DECLARE_CLASS(URegTestKinds, UObject, 0, 0, "/Script/TestModuleB", "Game")
public:
    int8 SmallInt = 0;
    uint8 Byte = 0;
    int16 Short = 0;
    uint16 UShort = 0;
    int32 Int = 0;
    uint32 UInt = 0;
    int64 Long = 0;
    uint64 ULong = 0;
    float Single = 0;
    double Precise = 0;
    bool bFlag = false;
    FName Tag;
    FString Text;
    FText Display;
    URegTestActor* Target = nullptr;
    UClass* TargetClass = nullptr;
    TWeakObjectPtr<URegTestActor> Watched;
    TArray<int32> Numbers;
    TArray<URegTestActor*> Actors;
    FRegTestPoint Point;
    ERegTestMood Mood = ERegTestMood::Calm;
    float Weights[3] = {0, 0, 0};
};
