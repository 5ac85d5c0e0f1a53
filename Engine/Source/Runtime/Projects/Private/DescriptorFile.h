// Reading a descriptor file into a JSON object, shared by the project and plugin
// descriptors; the failure texts live in the caller's namespace.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Templates/SharedPointer.h"

class FJsonRecord;

// The descriptor's root object; null with OutFailReason set ("FailedToLoadDescriptorFile"
// or "FailedToReadDescriptorFile" of TextNamespace) when the file cannot be read or parsed.
TSharedPtr<FJsonRecord> LoadDescriptorRecord(const FString& FileName, const TCHAR* TextNamespace, FText& OutFailReason);

// "ProjectFileVersionTooLarge" of TextNamespace for Version.
FText DescriptorVersionTooLargeText(const TCHAR* TextNamespace, int32 Version);
// "InvalidProjectFileVersion" of TextNamespace.
FText DescriptorInvalidVersionText(const TCHAR* TextNamespace);
