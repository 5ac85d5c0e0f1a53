// The world's end-of-frame render updates of its components.
//
// A component whose render state, transform or dynamic data changed is queued here (a set,
// so any number of changes in one frame make one update). At the end of the frame the
// components bound to the game thread are updated there; the others, when a completion list
// is given, in batches by worker tasks that the caller waits for before the frame ends.
#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"

#include <utility>

namespace
{
    // Components per worker task.
    constexpr int32 EndOfFrameBatchSize = 20;

    bool IsReadyForEndOfFrameUpdate(const UActorComponent* Component)
    {
        return Component != nullptr && !Component->IsPendingKill() && Component->IsRegistered() &&
               !Component->IsTemplate();
    }
}

void UWorld::MarkComponentForEndOfFrameUpdate(UActorComponent* Component, bool bForceGameThread)
{
    if (bForceGameThread || EngineConsoleVariables::CVarAllowAsyncRenderThreadUpdates.GetValueOnGameThread() == 0)
    {
        ComponentsNeedingGameThreadEndOfFrameUpdate.Add(Component);
    }
    else
    {
        ComponentsNeedingEndOfFrameUpdate.Add(Component);
    }
}

void UWorld::SendEndOfFrameUpdates(FTaskEventArray* OutCompletionEvents)
{
    bInEndOfFrameUpdate = true;

    // The updates run on this frame's lists: a component that asks for another update while
    // it is being updated is queued for the next frame instead of changing a set under
    // iteration.
    TSet<TWeakObjectPtr<UActorComponent>> GameThreadSet;
    TSet<TWeakObjectPtr<UActorComponent>> GeneralSet;
    GameThreadSet = std::move(ComponentsNeedingGameThreadEndOfFrameUpdate);
    GeneralSet = std::move(ComponentsNeedingEndOfFrameUpdate);
    ComponentsNeedingGameThreadEndOfFrameUpdate.Empty();
    ComponentsNeedingEndOfFrameUpdate.Empty();

    if (OutCompletionEvents != nullptr)
    {
        for (const TWeakObjectPtr<UActorComponent>& Component : GameThreadSet)
        {
            GeneralSet.Remove(Component);
        }
    }
    else
    {
        for (const TWeakObjectPtr<UActorComponent>& Component : GeneralSet)
        {
            GameThreadSet.Add(Component);
        }
        GeneralSet.Empty();
    }

    for (const TWeakObjectPtr<UActorComponent>& Weak : GameThreadSet)
    {
        UActorComponent* Component = Weak.Get();
        if (IsReadyForEndOfFrameUpdate(Component))
        {
            Component->ApplyPendingRenderUpdates();
        }
    }

    if (GeneralSet.Num() > 0)
    {
        // Each batch is copied into its task.
        TArray<UActorComponent*> Batch;
        auto LaunchBatch = [&Batch, OutCompletionEvents]() {
            FDelegateTask::FTaskDelegate Update = FDelegateTask::FTaskDelegate::CreateLambda([Components = Batch]() {
                for (UActorComponent* Component : Components)
                {
                    if (IsReadyForEndOfFrameUpdate(Component))
                    {
                        Component->ApplyPendingRenderUpdates();
                    }
                }
            });
            OutCompletionEvents->Add(FDelegateTask::CreateAndDispatchWhenReady(Update, nullptr, ETaskThread::AnyThread));
            Batch.Reset();
        };
        for (const TWeakObjectPtr<UActorComponent>& Weak : GeneralSet)
        {
            UActorComponent* Component = Weak.Get();
            if (IsReadyForEndOfFrameUpdate(Component))
            {
                Batch.Add(Component);
                if (Batch.Num() == EndOfFrameBatchSize)
                {
                    LaunchBatch();
                }
            }
        }
        if (Batch.Num() > 0)
        {
            LaunchBatch();
        }
    }

    bInEndOfFrameUpdate = false;
}
