/*
 * Tests the lifetime rules of objects. It covers weak pointers across destruction and slot reuse,
 * pending-kill and unreachable lookups, once-only destruction and post-load steps, fatal direct
 * destroy calls, package-dirty notifications, flag restoring and base virtual answers. The fixture
 * starts the object system and makes one package. Make creates named test objects in it, and
 * Destroy tears them down through the conditional steps before freeing the slot. The test class
 * counts BeginDestroy calls and stamps each PostLoad with a counter shared by all instances.
 */
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <gtest/gtest.h>

class ULifetimeTestObject : public UObject
{
    VT_DECLARE_CLASS(ULifetimeTestObject, UObject, 0, 0, "/Script/LifetimeTests", "Engine")

public:
    explicit ULifetimeTestObject(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Counts every entry. DestructionStepsRunOnceAndUnhash expects 1 here after
    // ConditionalBeginDestroy has been called twice.
    virtual void BeginDestroy() override
    {
        ++BeginDestroyCalls;
        Super::BeginDestroy();
    }
    // Takes the next value of the shared counter. A nonzero order shows PostLoad ran, and any
    // rerun would raise the number.
    virtual void PostLoad() override
    {
        PostLoadOrder = ++PostLoadCounter;
        Super::PostLoad();
    }

    int32 BeginDestroyCalls = 0;
    int32 PostLoadOrder = 0;
    // Shared by all instances and never reset, so only relative values are meaningful across
    // tests.
    static int32 PostLoadCounter;
};
int32 ULifetimeTestObject::PostLoadCounter = 0;

VT_IMPLEMENT_CLASS(ULifetimeTestObject, UObject)

namespace
{
    class FLifetimeTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!UObjectInitialized())
            {
                StaticUObjectInit();
            }
            // Classes first asked for after start-up get their names in the next pass.
            ProcessCompiledInRegistrations();
            Package = CreatePackage(nullptr, TEXT("/Temp/LifetimeTest"));
            // ASSERT_NE aborts the setup, and gtest then skips the test body.
            ASSERT_NE(Package, nullptr);
        }

        // Every test uses a different object name, so name lookups in the shared package don't
        // collide between tests.
        ULifetimeTestObject* Make(const TCHAR* Name, uint32 Flags = 0)
        {
            return NewObject<ULifetimeTestObject>(Package, ULifetimeTestObject::StaticClass(), FName(Name), Flags);
        }

        // The conditional forms must come first, because the direct calls are fatal. Once an
        // object is torn down they return false without rerunning, so Destroy also works on an
        // object already partly destroyed by hand.
        static void Destroy(UObject* Object)
        {
            Object->ConditionalBeginDestroy();
            Object->ConditionalFinishDestroy();
            DestroyObject(Object);
        }

        UPackage* Package = nullptr;
    };
}

TEST_F(FLifetimeTest, WeakPointerToAReusedSlotIsNull)
{
    ULifetimeTestObject* First = Make(TEXT("WeakFirst"));
    const int32 FirstIndex = First->GetObjectIndex();
    TWeakObjectPtr<ULifetimeTestObject> Weak(First);
    EXPECT_EQ(Weak.Get(), First);
    EXPECT_GT(Weak.GetWeakPtr().GetSerialNumber(), 1000);

    Destroy(First);
    EXPECT_EQ(Weak.Get(), nullptr);
    EXPECT_TRUE(Weak.IsDangling());

    ULifetimeTestObject* Second = Make(TEXT("WeakSecond"));
    // Only slots in the collected range are reused; an object in a permanent slot gives no index
    // to compare.
    if (FirstIndex > GObjectTable.GetLastPermanentIndex())
    {
        // Collected indices are reused last-freed-first.
        EXPECT_EQ(Second->GetObjectIndex(), FirstIndex);
    }
    // The slot may now hold Second, but the weak pointer's serial number differs from Second's
    // (checked below), so it still resolves to null.
    EXPECT_EQ(Weak.Get(), nullptr);
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_FALSE(Weak.IsValid(true, true));
    EXPECT_TRUE(Weak.IsDangling(false, true));

    TWeakObjectPtr<ULifetimeTestObject> SecondWeak(Second);
    EXPECT_NE(SecondWeak.GetWeakPtr().GetSerialNumber(), Weak.GetWeakPtr().GetSerialNumber());
    EXPECT_EQ(SecondWeak.Get(), Second);
    Destroy(Second);
}

TEST_F(FLifetimeTest, PendingKillAndUnreachableObjects)
{
    ULifetimeTestObject* Object = Make(TEXT("WeakStates"));
    FWeakObjectPtr Weak(Object);

    // Pending kill hides the object from Get(), but Get(true) still returns it.
    Object->SetFlags(RF_PendingKill);
    EXPECT_EQ(Weak.Get(), nullptr);
    EXPECT_EQ(Weak.Get(true), Object);
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_TRUE(Weak.IsValid(true));
    EXPECT_TRUE(Weak.IsValid(false, true));   // thread-safe form reads only serial numbers
    EXPECT_TRUE(Weak.IsDangling(true));
    EXPECT_FALSE(Weak.IsDangling(false));
    Object->ClearFlags(RF_PendingKill);

    // Unreachable hides the object even from Get(true). The thread-safe form still sees a matching
    // serial, so it does not report dangling.
    Object->SetFlags(RF_Unreachable);
    EXPECT_EQ(Weak.Get(true), nullptr);
    EXPECT_TRUE(Weak.IsDangling(false));
    EXPECT_FALSE(Weak.IsDangling(false, true));
    Object->ClearFlags(RF_Unreachable);

    EXPECT_EQ(Weak.Get(), Object);
    Destroy(Object);
}

TEST_F(FLifetimeTest, DestructionStepsRunOnceAndUnhash)
{
    ULifetimeTestObject* Object = Make(TEXT("DestroyOnce"));
    EXPECT_EQ(StaticFindObjectFast(ULifetimeTestObject::StaticClass(), Package, FName(TEXT("DestroyOnce"))), Object);

    // The first call returns true and runs BeginDestroy; the second returns false without calling
    // it again. After the first, the object can no longer be found by name and has no linker.
    EXPECT_TRUE(Object->ConditionalBeginDestroy());
    EXPECT_FALSE(Object->ConditionalBeginDestroy());
    EXPECT_EQ(Object->BeginDestroyCalls, 1);
    EXPECT_EQ(StaticFindObjectFast(ULifetimeTestObject::StaticClass(), Package, FName(TEXT("DestroyOnce"))), nullptr);
    EXPECT_EQ(Object->GetLinker(), nullptr);
    EXPECT_EQ(Object->GetLinkerIndex(), INDEX_NONE);

    EXPECT_TRUE(Object->ConditionalFinishDestroy());
    EXPECT_FALSE(Object->ConditionalFinishDestroy());
    // Frees the slot only after both conditional steps have run.
    DestroyObject(Object);
}

TEST_F(FLifetimeTest, DirectDestructionCallsAreFatal)
{
    ULifetimeTestObject* Object = Make(TEXT("DirectDestroy"));
    // Each call runs in a death-test child, so the object in this process stays intact for Destroy
    // afterwards.
    EXPECT_EXIT(Object->UObject::BeginDestroy(), testing::ExitedWithCode(3),
                "Trying to call UObject::BeginDestroy from outside of UObject::ConditionalBeginDestroy on object DirectDestroy");
    EXPECT_EXIT(Object->UObject::FinishDestroy(), testing::ExitedWithCode(3),
                "Trying to call UObject::FinishDestroy from outside of UObject::ConditionalFinishDestroy on object DirectDestroy");
    Destroy(Object);
}

TEST_F(FLifetimeTest, PostLoadRunsOnceAndCdoSubobjectFlagIsCleared)
{
    ULifetimeTestObject* Object = Make(TEXT("PostLoaded"));
    Object->SetFlags(RF_NeedPostLoad | RF_NeedSubobjectPostLoad);
    Object->ConditionalPostLoad();
    EXPECT_GT(Object->PostLoadOrder, 0);
    EXPECT_FALSE(Object->HasAnyFlags(RF_NeedPostLoad | RF_NeedSubobjectPostLoad));
    const int32 Order = Object->PostLoadOrder;
    // The second call must not rerun PostLoad, so the order stamp stays the same.
    Object->ConditionalPostLoad();
    EXPECT_EQ(Object->PostLoadOrder, Order);

    UObject* Defaults = ULifetimeTestObject::StaticClass()->GetDefaultObject();
    Defaults->SetFlags(RF_NeedSubobjectPostLoad);
    // On the class default object, calling ConditionalPostLoadSubobjects must clear
    // RF_NeedSubobjectPostLoad.
    Defaults->ConditionalPostLoadSubobjects();
    EXPECT_FALSE(Defaults->HasAnyFlags(RF_NeedSubobjectPostLoad));
    Destroy(Object);
}

TEST_F(FLifetimeTest, MarkPackageDirtyAndModify)
{
    struct FCall { UPackage* Package; bool bWasDirty; };
    TArray<FCall> Calls;
    // The lambda captures Calls by reference, so it is removed below before Calls goes out of
    // scope.
    const uint64 Handle = GetOnPackageDirtiedEvent().AddLambda([&Calls](UPackage* Dirtied, bool bWasDirty) {
        Calls.Add(FCall{Dirtied, bWasDirty});
    });

    // Starting clean makes the first notification report bWasDirty false.
    Package->SetDirtyFlag(false);
    ULifetimeTestObject* Transient = Make(TEXT("DirtyTransient"), RF_Transient);
    // A transient object dirties nothing and sends no notification.
    Transient->MarkPackageDirty();
    EXPECT_EQ(Calls.Num(), 0);
    EXPECT_FALSE(Package->IsDirty());

    ULifetimeTestObject* Object = Make(TEXT("DirtyObject"));
    // Modify returns false, yet it still marks the package dirty and sends one notification.
    EXPECT_FALSE(Object->Modify(false));   // no transaction buffer: nothing recorded
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Package, Package);
    EXPECT_FALSE(Calls[0].bWasDirty);
    EXPECT_TRUE(Package->IsDirty());

    // The package is already dirty, so this notification reports bWasDirty true.
    Object->MarkPackageDirty();
    ASSERT_EQ(Calls.Num(), 2);
    EXPECT_TRUE(Calls[1].bWasDirty);

    GetOnPackageDirtiedEvent().RemoveByHandle(Handle);
    Destroy(Transient);
    Destroy(Object);
}

TEST_F(FLifetimeTest, FlagsSaverRestoresFlags)
{
    ULifetimeTestObject* Object = Make(TEXT("FlagsSaved"));
    {
        // Flags set while the saver is in scope are undone when the scope ends.
        FObjectFlagsSaver Saver;
        Object->SetFlags(RF_TagGarbageTemp);
        EXPECT_TRUE(Object->HasAnyFlags(RF_TagGarbageTemp));
    }
    EXPECT_FALSE(Object->HasAnyFlags(RF_TagGarbageTemp));
    Destroy(Object);
}

TEST_F(FLifetimeTest, BaseVirtualAnswers)
{
    ULifetimeTestObject* Object = Make(TEXT("Answers"), RF_Public);
    EXPECT_EQ(Object->GetDetailedInfoInternal(), FString(TEXT("No_Detailed_Info_Specified")));
    EXPECT_TRUE(Object->IsReadyForFinishDestroy());
    EXPECT_TRUE(NeedsLoadForClientOrServer(Object));
    EXPECT_FALSE(ImplementsGetWorld(Object));
    // RF_Public counts as an asset until RF_Transient is added.
    EXPECT_TRUE(Object->IsAsset());
    Object->SetFlags(RF_Transient);
    EXPECT_FALSE(Object->IsAsset());
    EXPECT_FALSE(Object->IsNameStableForNetworking());
    // RF_DefaultSubobject makes the object supported for networking, even though its name is not
    // stable for networking.
    Object->SetFlags(RF_DefaultSubobject);
    EXPECT_TRUE(Object->IsSupportedForNetworking());
    Destroy(Object);
}
