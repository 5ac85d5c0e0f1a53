// UMetaData: the per-package holder of free-form key/value annotations of the objects of
// its package. Keys renamed in the configuration ("MetadataRedirects") are remapped on load.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FArchive;

class UMetaData : public UObject
{
public:
    VT_DECLARE_CLASS(UMetaData, UObject, CLASS_Intrinsic, 0, "/Script/CoreUObject", "Engine")

    // Annotated object -> (key -> value).
    TMap<TWeakObjectPtr<UObject>, TMap<FName, FString>> ValuesByObject;

    explicit UMetaData(const FObjectInitializer& ObjectInitializer);
    virtual ~UMetaData() override;

    virtual void Serialize(FArchive& Ar) override;
    virtual bool NeedsLoadForClient() const override { return false; }
    virtual bool NeedsLoadForServer() const override { return false; }

    // Reads the key redirects of the engine configuration once (when it exists).
    static void LoadKeyRedirects();
    // Old key -> new key.
    static TMap<FName, FName>& GetKeyRedirectMap();
    // Forgets the redirects so that the next load reads the configuration again.
    static void ResetKeyRedirectsForTesting();

private:
    // Applies the key redirects to every object's values.
    void ApplyKeyRedirects();
};
