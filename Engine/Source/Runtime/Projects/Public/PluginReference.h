// A project's reference to a plugin: its name, whether the project wants it, and the
// platforms it is wanted on.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"

class FJsonRecord;
class FJsonEmitter;

struct FPluginReference
{
    FString Name;
    bool bEnabled = false;
    FString Description;
    // When not empty, the reference counts as disabled on platforms it does not list.
    TArray<FString> WhitelistPlatforms;
    // The reference counts as disabled on these platforms.
    TArray<FString> BlacklistPlatforms;

    FPluginReference() = default;
    FPluginReference(const FString& InName, bool bInEnabled) : Name(InName), bEnabled(bInEnabled) {}

    // "Name" and "Enabled" are required; false with OutFailReason set.
    bool Read(const FJsonRecord& Record, FText& OutFailReason);
    // Non-object elements are passed over; stops with false at the first reference that
    // cannot be read, keeping those read before it.
    static bool ReadList(const FJsonRecord& Record, const TCHAR* FieldName, TArray<FPluginReference>& OutReferences,
        FText& OutFailReason);

    void Write(FJsonEmitter& Emitter) const;
    // Writes nothing for an empty list.
    static void WriteList(FJsonEmitter& Emitter, const TCHAR* FieldName, const TArray<FPluginReference>& References);
};
