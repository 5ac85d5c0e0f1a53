// The feature registry: modules publish implementations of named features (interfaces
// identified by a name) for other modules to find. Used on the game thread; no locks.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Delegates/MulticastDelegate.h"
#include "UObject/NameTypes.h"

// The base of every published implementation; callers cast to the feature's interface.
class IFeatureImplementation
{
public:
    virtual ~IFeatureImplementation() = default;
};

// (feature name, implementation).
typedef FMulticastDelegate<void(const FName&, IFeatureImplementation*)> FFeatureImplementationEvent;

class FFeatureRegistry
{
public:
    // The singleton, created on first use and destroyed at exit.
    static FFeatureRegistry& Get();

    virtual ~FFeatureRegistry() = default;

    // The number of implementations registered under the name.
    virtual int32 GetImplementationCount(const FName& Name);
    // The Index-th implementation under the name, most recently registered first; Index
    // must be below the count.
    virtual IFeatureImplementation* GetImplementation(const FName& Name, int32 Index);
    // Adds the pair unless it is present; raises the registered event either way.
    virtual void RegisterImplementation(const FName& Name, IFeatureImplementation* Implementation);
    // Removes one matching pair; raises the unregistered event either way.
    virtual void UnregisterImplementation(const FName& Name, IFeatureImplementation* Implementation);
    virtual FFeatureImplementationEvent& OnImplementationRegistered() { return RegisteredEvent; }
    virtual FFeatureImplementationEvent& OnImplementationUnregistered() { return UnregisteredEvent; }

    // Every implementation under the name, most recently registered first, cast down to
    // FeatureType (a null entry stays null).
    template <typename FeatureType>
    TArray<FeatureType*> GetImplementationList(const FName& Name)
    {
        TArray<FeatureType*> List;
        const int32 Count = GetImplementationCount(Name);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            List.Add(static_cast<FeatureType*>(GetImplementation(Name, Index)));
        }
        return List;
    }

protected:
    FFeatureRegistry() = default;

private:
    // Per name in registration order, oldest first.
    TMap<FName, TArray<IFeatureImplementation*>> Implementations;
    FFeatureImplementationEvent RegisteredEvent;
    FFeatureImplementationEvent UnregisteredEvent;
};
