/*
 * Gives a set the smallest power of two reaching half its element count plus eight.
 */
#include "Containers/Set.h"

int32 TSetBucketCount(int32 ElementCount)
{
    if (uint32(ElementCount) < 4u)
    {
        return 1;
    }
    const uint32 Target = uint32(ElementCount) / 2u + 8u;
    uint32 Buckets = 1;
    while (Buckets < Target)
    {
        Buckets <<= 1;
    }
    return int32(Buckets);
}
