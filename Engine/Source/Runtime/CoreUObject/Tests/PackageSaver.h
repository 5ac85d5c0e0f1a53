// Saves the objects of an in-memory package as a package file for tests: every object inside
// the package becomes an export whose data is written by the object's own Serialize; classes
// and objects of other packages become imports, with their outers up to their package.
#pragma once

#include "PackageWriter.h"
#include "Containers/String.h"

class UPackage;

struct FTestSaveOptions
{
    bool bSwapped = false;
    // Stored in compressed chunks.
    bool bCompressed = false;
    // Added to the package's own flags (PackageFlag_EditorDataStripped is always set).
    uint32 ExtraPackageFlags = 0;
    int32 CompressionChunkSize = 0x20000;
    // Package file version of the file and of every export's data; 0 for the latest.
    int32 FileVersion = 0;
};

// The package description SaveTestPackage writes; false when an object cannot be saved.
bool BuildTestPackage(UPackage* Package, const FTestSaveOptions& Options, FTestPackage& OutPackage);

// The package file's bytes; empty when the package cannot be saved.
std::vector<uint8> SaveTestPackage(UPackage* Package, const FTestSaveOptions& Options = {});

// Writes Bytes to the file the mounted roots map LongPackageName to (".vasset" unless
// Extension names another), making the folders.
bool WriteTestPackageFile(const FString& LongPackageName, const std::vector<uint8>& Bytes, const FString& Extension = FString());
