// Finds project descriptors (".vproject") below a base directory by their short names. The
// base directory holds ".vprojectdirs" list files, one directory per line; each
// sub-directory of a listed directory may hold descriptors. Only that one level is searched.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

class FProjectDictionary
{
public:
    // Copies the base directory and refreshes.
    explicit FProjectDictionary(const FString& InBaseDirectory);

    // The process-wide dictionary over the installation root, built on first use.
    static FProjectDictionary& GetDefault();

    // Rebuilds the project roots and the name map from the list files.
    void Refresh();

    // The descriptor of the project with this short name (ignoring case), relative to
    // BaseDirectory (a folder ending in '/'); empty when no descriptor has the name.
    FString FindProjectPath(const FString& GameName, const FString& BaseDirectory) const;

    // The listed directories in full form without a trailing '/', in the order found.
    const TArray<FString>& GetProjectRoots() const { return ProjectRoots; }

private:
    FString BaseDirectory;
    TArray<FString> ProjectRoots;
    // Short name -> descriptor path; names compare ignoring case.
    TMap<FString, FString> Projects;
};
