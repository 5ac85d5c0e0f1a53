// Latent actions: work a script function started that finishes in a later frame. Each world
// holds one manager; it updates every pending action once per frame and, when an action
// finishes, resumes the calling script at the output link the action names.
//
// Actions are kept per callback target (by weak reference) in a multi-map from the calling
// node's UUID to the owned action, iterated in storage order (freed slots are reused).
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UObject;

// The last parameter of every latent function.
struct FLatentActionInfo
{
    int32 Linkage = -1;
    int32 UUID = -1;
    FName ExecutionFunction;
    UObject* CallbackTarget = nullptr;
};

// One output link to run once an action has finished.
struct FLatentLink
{
    FName ExecutionFunction;
    int32 Linkage = -1;
    TWeakObjectPtr<UObject> CallbackTarget;
};

// What the actions of one object report during one update pass.
struct FLatentActionResponse
{
    explicit FLatentActionResponse(float InDeltaTime) : DeltaTime(InDeltaTime) {}

    // Sets bDone to the condition (not OR-ed) and, when it holds, queues the link.
    FLatentActionResponse& FinishAndTrigger(bool bCondition, FName ExecutionFunction, int32 Linkage,
                                            const TWeakObjectPtr<UObject>& CallbackTarget);

    float DeltaTime = 0.0f;
    bool bDone = false;
    TArray<FLatentLink> Links;
};

class FLatentAction
{
public:
    virtual ~FLatentAction() = default;
    // Once per frame while pending.
    virtual void Update(FLatentActionResponse& Response) {}
    // Before deletion because the callback target is gone.
    virtual void OnOwnerDestroyed() {}
    // Before deletion because the target's actions were removed on request.
    virtual void OnAborted() {}
};

class FLatentActionManager
{
public:
    FLatentActionManager() = default;
    ~FLatentActionManager();
    FLatentActionManager(const FLatentActionManager&) = delete;
    FLatentActionManager& operator=(const FLatentActionManager&) = delete;

    // Takes ownership of Action, stored under UUID for CallbackTarget.
    void AddAction(UObject* CallbackTarget, int32 UUID, FLatentAction* NewAction);
    // An action stored under UUID for CallbackTarget, or null.
    FLatentAction* FindAction(UObject* CallbackTarget, int32 UUID) const;
    // The object's actions are aborted at the start of the next ProcessLatentActions.
    void RequestRemoveActions(const TWeakObjectPtr<UObject>& InObject);
    // Updates the actions of InObject, or with null every object's not updated this frame.
    void ProcessLatentActions(UObject* InObject, float DeltaTime);
    // Forgets which objects were updated this frame; the world calls it at the start of its
    // tick.
    void ClearProcessedObjects() { ProcessedObjects.Empty(); }
    // Number of actions pending for InObject.
    int32 GetNumActionsForObject(const TWeakObjectPtr<UObject>& InObject) const;

private:
    typedef TMultiMap<int32, FLatentAction*> FActionList;

    void UpdateObjectActions(float DeltaTime, FActionList& ActionList, UObject* InObject);

    TMap<TWeakObjectPtr<UObject>, TSharedPtr<FActionList>> ObjectActionLists;
    TSet<UObject*> ProcessedObjects;
    TArray<TWeakObjectPtr<UObject>> PendingRemovals;
};
