// The property kinds: the base UProperty and every kind that describes a member's value.
#pragma once

#include "UObject/PropertyBase.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/PropertyString.h"
#include "UObject/PropertyObject.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyDelegate.h"
