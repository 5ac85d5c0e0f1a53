/*
 * Registers FAABBData's origin and half size with reflection, both editable and blueprint-visible.
 */
#include "AABBData.h"

#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

VT_IMPLEMENT_STRUCT(FAABBData, "/Script/QVX", 0,
    VT_PROPERTY(m_Origin, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_BoxExtent, CPF_Edit | CPF_BlueprintVisible))
