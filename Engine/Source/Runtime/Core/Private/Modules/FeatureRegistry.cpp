/*
 * Keeps a list of implementations for each feature name and tells listeners whenever one is
 * registered or unregistered. Get returns a single instance created on first use. Look-ups by
 * index count back from the most recently registered implementation.
 */
#include "Modules/FeatureRegistry.h"

#include "Misc/AssertionMacros.h"

FFeatureRegistry& FFeatureRegistry::Get()
{
    struct FInstance : FFeatureRegistry
    {
    };
    static FInstance Instance;
    return Instance;
}

int32 FFeatureRegistry::GetImplementationCount(const FName& Name)
{
    const TArray<IFeatureImplementation*>* List = Implementations.Find(Name);
    return List ? List->Num() : 0;
}

IFeatureImplementation* FFeatureRegistry::GetImplementation(const FName& Name, int32 Index)
{
    TArray<IFeatureImplementation*>* List = Implementations.Find(Name);
    VT_CHECKF(List != nullptr && Index >= 0 && Index < List->Num(), TEXT("No implementation %d of feature %s"), Index,
        *Name.ToString());
    // Index 0 is the newest: after registering A and then B, index 0 gives B and index 1 gives A.
    return (*List)[List->Num() - 1 - Index];
}

void FFeatureRegistry::RegisterImplementation(const FName& Name, IFeatureImplementation* Implementation)
{
    TArray<IFeatureImplementation*>& List = Implementations.FindOrAdd(Name);
    // Registering the same pointer twice keeps one entry, but listeners are notified both times.
    if (List.Find(Implementation) == INDEX_NONE)
    {
        List.Add(Implementation);
    }
    RegisteredEvent.Broadcast(Name, Implementation);
}

void FFeatureRegistry::UnregisterImplementation(const FName& Name, IFeatureImplementation* Implementation)
{
    if (TArray<IFeatureImplementation*>* List = Implementations.Find(Name))
    {
        const int32 Found = List->Find(Implementation);
        if (Found != INDEX_NONE)
        {
            List->RemoveAt(Found);
        }
        // A name whose list becomes empty is dropped, so its count reads 0. Listeners are told
        // even when nothing was removed.
        if (List->Num() == 0)
        {
            Implementations.Remove(Name);
        }
    }
    UnregisteredEvent.Broadcast(Name, Implementation);
}
