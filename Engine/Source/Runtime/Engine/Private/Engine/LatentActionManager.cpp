// The latent action manager. Each object's actions live in a shared list so that a list
// being updated stays alive while a resumed script adds or removes actions of its owner.
#include "Engine/LatentActionManager.h"

#include "UObject/Function.h"
#include "UObject/Object.h"

// bDone is overwritten, not combined, so a later call with a false condition clears an earlier
// true; a link is appended only when the condition holds. Returning *this lets calls be chained.
FLatentActionResponse& FLatentActionResponse::FinishAndTrigger(bool bCondition, FName ExecutionFunction, int32 Linkage,
                                                               const TWeakObjectPtr<UObject>& CallbackTarget)
{
    bDone = bCondition;
    if (bCondition)
    {
        FLatentLink& Link = Links[Links.Add(FLatentLink())];
        Link.ExecutionFunction = ExecutionFunction;
        Link.Linkage = Linkage;
        Link.CallbackTarget = CallbackTarget;
    }
    return *this;
}

FLatentActionManager::~FLatentActionManager()
{
    // Remaining actions are deleted without OnAborted or OnOwnerDestroyed; emptying each list
    // keeps any other holder of it from reaching the deleted actions.
    for (auto& Entry : ObjectActionLists)
    {
        if (Entry.Value.IsValid())
        {
            for (auto& Pair : *Entry.Value)
            {
                delete Pair.Value;
            }
            Entry.Value->Empty();
        }
    }
}

void FLatentActionManager::AddAction(UObject* CallbackTarget, int32 UUID, FLatentAction* NewAction)
{
    // FindOrAdd leaves a null list for a new object, so the list is allocated on first use.
    TSharedPtr<FActionList>& List = ObjectActionLists.FindOrAdd(TWeakObjectPtr<UObject>(CallbackTarget));
    if (!List.IsValid())
    {
        List = MakeShared<FActionList>();
    }
    List->Add(UUID, NewAction);
}

FLatentAction* FLatentActionManager::FindAction(UObject* CallbackTarget, int32 UUID) const
{
    const TSharedPtr<FActionList>* List = ObjectActionLists.Find(TWeakObjectPtr<UObject>(CallbackTarget));
    if (List == nullptr || !List->IsValid())
    {
        return nullptr;
    }
    FLatentAction* const* Action = (*List)->Find(UUID);
    return Action != nullptr ? *Action : nullptr;
}

void FLatentActionManager::RequestRemoveActions(const TWeakObjectPtr<UObject>& InObject)
{
    // Nothing is aborted here; the object's actions are aborted and deleted at the start of the
    // next ProcessLatentActions call.
    PendingRemovals.Add(InObject);
}

int32 FLatentActionManager::GetNumActionsForObject(const TWeakObjectPtr<UObject>& InObject) const
{
    const TSharedPtr<FActionList>* List = ObjectActionLists.Find(InObject);
    return List != nullptr && List->IsValid() ? (*List)->Num() : 0;
}

void FLatentActionManager::ProcessLatentActions(UObject* InObject, float DeltaTime)
{
    // Pending removals run first on every call, whether one object or all are processed; each
    // action gets OnAborted before it is deleted.
    for (const TWeakObjectPtr<UObject>& Removal : PendingRemovals)
    {
        TSharedPtr<FActionList> List;
        if (ObjectActionLists.RemoveAndCopyValue(Removal, List) && List.IsValid())
        {
            for (auto& Pair : *List)
            {
                Pair.Value->OnAborted();
                delete Pair.Value;
            }
            List->Empty();
        }
    }
    PendingRemovals.Empty();

    if (InObject != nullptr)
    {
        // An object already in ProcessedObjects is not updated again; in this branch a list that
        // ends empty is left in the map.
        if (ProcessedObjects.Contains(InObject))
        {
            return;
        }
        TSharedPtr<FActionList>* Found = ObjectActionLists.Find(TWeakObjectPtr<UObject>(InObject));
        if (Found != nullptr && Found->IsValid())
        {
            // Keep the list alive: a resumed script may change the map.
            TSharedPtr<FActionList> List = *Found;
            UpdateObjectActions(DeltaTime, *List, InObject);
            ProcessedObjects.Add(InObject);
        }
        return;
    }

    // Entries are visited over a snapshot of the keys: resumed scripts may add entries.
    TArray<TWeakObjectPtr<UObject>> Keys;
    for (auto& Entry : ObjectActionLists)
    {
        Keys.Add(Entry.Key);
    }
    for (const TWeakObjectPtr<UObject>& Key : Keys)
    {
        TSharedPtr<FActionList>* Found = ObjectActionLists.Find(Key);
        if (Found == nullptr)
        {
            continue;
        }
        TSharedPtr<FActionList> List = *Found;
        UObject* const Object = Key.Get();
        if (List.IsValid())
        {
            // A key whose object is gone has its actions told OnOwnerDestroyed and deleted, so its
            // list is then dropped below.
            if (Object == nullptr)
            {
                for (auto& Pair : *List)
                {
                    Pair.Value->OnOwnerDestroyed();
                    delete Pair.Value;
                }
                List->Empty();
            }
            else if (List->Num() > 0 && !ProcessedObjects.Contains(Object))
            {
                UpdateObjectActions(DeltaTime, *List, Object);
                ProcessedObjects.Add(Object);
            }
        }
        // Any list that is empty at this point, including one emptied because its owner is gone,
        // is removed from the map.
        if (!List.IsValid() || List->Num() == 0)
        {
            ObjectActionLists.Remove(Key);
        }
    }
}

void FLatentActionManager::UpdateObjectActions(float DeltaTime, FActionList& ActionList, UObject* InObject)
{
    // One response serves every action, so links gather across the whole list while bDone is reset
    // before each update.
    FLatentActionResponse Response(DeltaTime);
    TArray<TPair<int32, FLatentAction*>> Finished;
    for (auto& Pair : ActionList)
    {
        Response.bDone = false;
        Pair.Value->Update(Response);
        if (Response.bDone)
        {
            Finished.Add(TPair<int32, FLatentAction*>(Pair.Key, Pair.Value));
        }
    }
    // Finished actions are removed only after the loop, since removing during iteration would
    // break it; each is removed by its key and pointer.
    for (const TPair<int32, FLatentAction*>& Pair : Finished)
    {
        ActionList.RemoveSingle(Pair.Key, Pair.Value);
        delete Pair.Value;
    }

    // Links fire after all updates and deletions, in the order they were added; a linkage of -1
    // calls nothing, and a gone target or missing function is skipped.
    for (const FLatentLink& Link : Response.Links)
    {
        if (Link.Linkage == -1)
        {
            continue;
        }
        UObject* const Target = Link.CallbackTarget.Get();
        UFunction* const Function = Target != nullptr ? Target->FindFunction(Link.ExecutionFunction) : nullptr;
        if (Function != nullptr)
        {
            // The linkage is copied to a local because ProcessEvent takes a writable parameter
            // block.
            int32 Linkage = Link.Linkage;
            Target->ProcessEvent(Function, &Linkage);
        }
    }
}
