// The world's end-of-frame render updates of its components.
//
// A component whose render state, transform or dynamic data changed is queued here (a set,
// so any number of changes in one frame make one update). At the end of the frame the
// components bound to the game thread are updated there; the others, when a completion list
// is given, in batches by worker tasks that the caller waits for before the frame ends.
#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"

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

    if (OutCompletionEvents != nullptr)
    {
        for (const TWeakObjectPtr<UActorComponent>& Component : ComponentsNeedingGameThreadEndOfFrameUpdate)
        {
            ComponentsNeedingEndOfFrameUpdate.Remove(Component);
        }
    }
    else
    {
        for (const TWeakObjectPtr<UActorComponent>& Component : ComponentsNeedingEndOfFrameUpdate)
        {
            ComponentsNeedingGameThreadEndOfFrameUpdate.Add(Component);
        }
        ComponentsNeedingEndOfFrameUpdate.Empty();
    }

    for (const TWeakObjectPtr<UActorComponent>& Weak : ComponentsNeedingGameThreadEndOfFrameUpdate)
    {
        UActorComponent* Component = Weak.Get();
        if (IsReadyForEndOfFrameUpdate(Component))
        {
            Component->ApplyPendingRenderUpdates();
        }
    }

    if (ComponentsNeedingEndOfFrameUpdate.Num() > 0)
    {
        // Each batch is copied into its task; the sets are emptied before the tasks finish.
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
        for (const TWeakObjectPtr<UActorComponent>& Weak : ComponentsNeedingEndOfFrameUpdate)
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
    ComponentsNeedingEndOfFrameUpdate.Empty();
    ComponentsNeedingGameThreadEndOfFrameUpdate.Empty();
}
