// The object system core: for now the property-token reader and saved property tags.
#pragma once

#include "UObject/PropertyTokenReader.h"
#include "UObject/SavedPropertyTag.h"
