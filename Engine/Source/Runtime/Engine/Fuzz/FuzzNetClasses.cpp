#include "FuzzNetClasses.h"

VT_IMPLEMENT_CLASS(UFuzzNetDriver, UObject)
VT_IMPLEMENT_CLASS(UFuzzNetConnection, UObject)
