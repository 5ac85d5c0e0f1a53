// Builds the value tree from the reader's events.
#pragma once

#include "CoreTypes.h"
#include "Dom/JsonItem.h"
#include "Dom/JsonRecord.h"
#include "Serialization/JsonPullReader.h"
#include "Templates/SharedPointer.h"

class FJsonTreeBuilder
{
public:
    // Reads a whole document whose root is an object; false on any reader error, on a
    // document that ends inside a scope and on a root array. OutObject is set on success only.
    static bool ReadObject(const TSharedPtr<FJsonPullReader>& Reader, TSharedPtr<FJsonRecord>& OutObject);
    static bool ReadObject(FJsonPullReader& Reader, TSharedPtr<FJsonRecord>& OutObject);

private:
    static bool BuildTree(FJsonPullReader& Reader, TSharedPtr<FJsonRecord>& OutObject);
};
