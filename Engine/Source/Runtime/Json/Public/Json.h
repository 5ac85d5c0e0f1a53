// The Json module: the value model, the reader, the tree builder and the writer.
#pragma once

#include "Dom/JsonItem.h"
#include "Dom/JsonRecord.h"
#include "Serialization/JsonEmitter.h"
#include "Serialization/JsonPullReader.h"
#include "Serialization/JsonTreeBuilder.h"
#include "Serialization/JsonTypes.h"
