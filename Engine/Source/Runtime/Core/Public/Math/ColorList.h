// The named colours: 99 constant colours registered once, in a fixed order, so that a
// colour and its name can be fetched by index. Two entries may hold equal values (coral and
// orange, darkbrown and verydarkbrown); each is its own object and a name is found by the
// identity of the object, never by its value.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/MemoryBase.h"
#include "Math/Color.h"

class FColorList : public FExec
{
public:
    typedef TMap<FString, const FColor*> TColorsMap;
    typedef TArray<const FColor*> TColorsLookup;

    virtual ~FColorList() {}

    // Registers the standard colours in their fixed order; runs once at start-up.
    void RegisterStandardColors();
    // Maps the name to the colour (a known name takes the new colour), appends the colour
    // to the ordered list and increments ColorIndex.
    void AddColor(const TCHAR* ColorName, const FColor* ColorPtr, int32& ColorIndex);

    // The colour at Index of the ordered list; White for an index outside it.
    const FColor& GetColorAt(int32 Index) const;
    // The name of the colour object at Index; "BadIndex" for an index outside the list.
    const FString& GetNameAt(int32 Index) const;
    // The number of names.
    int32 GetColorsNum() const { return ColorsMap.Num(); }

    // The colours, each named after its entry.
    static const FColor Black;
    static const FColor Aquamarine;
    static const FColor Bakerchocolate;
    static const FColor Blue;
    static const FColor Blueviolet;
    static const FColor Brass;
    static const FColor Brightgold;
    static const FColor Brown;
    static const FColor Bronze;
    static const FColor Bronzeii;
    static const FColor Cadetblue;
    static const FColor Coolcopper;
    static const FColor Copper;
    static const FColor Coral;
    static const FColor Cornflowerblue;
    static const FColor Cyan;
    static const FColor Darkbrown;
    static const FColor Darkgreen;
    static const FColor Darkgreencopper;
    static const FColor Darkolivegreen;
    static const FColor Darkorchid;
    static const FColor Darkpurple;
    static const FColor Darkslateblue;
    static const FColor Darkslategrey;
    static const FColor Darktan;
    static const FColor Darkturquoise;
    static const FColor Darkwood;
    static const FColor Dimgrey;
    static const FColor Dustyrose;
    static const FColor Feldspar;
    static const FColor Firebrick;
    static const FColor Forestgreen;
    static const FColor Gold;
    static const FColor Goldenrod;
    static const FColor Green;
    static const FColor Greencopper;
    static const FColor Greenyellow;
    static const FColor Grey;
    static const FColor Huntergreen;
    static const FColor Indianred;
    static const FColor Khaki;
    static const FColor Lightblue;
    static const FColor Lightgrey;
    static const FColor Lightsteelblue;
    static const FColor Lightwood;
    static const FColor Limegreen;
    static const FColor Magenta;
    static const FColor Mandarianorange;
    static const FColor Maroon;
    static const FColor Mediumaquamarine;
    static const FColor Mediumblue;
    static const FColor Mediumforestgreen;
    static const FColor Mediumgoldenrod;
    static const FColor Mediumorchid;
    static const FColor Mediumseagreen;
    static const FColor Mediumslateblue;
    static const FColor Mediumspringgreen;
    static const FColor Mediumturquoise;
    static const FColor Mediumvioletred;
    static const FColor Mediumwood;
    static const FColor Midnightblue;
    static const FColor Navyblue;
    static const FColor Neonblue;
    static const FColor Neonpink;
    static const FColor Newmidnightblue;
    static const FColor Newtan;
    static const FColor Oldgold;
    static const FColor Orange;
    static const FColor Orangered;
    static const FColor Orchid;
    static const FColor Palegreen;
    static const FColor Pink;
    static const FColor Plum;
    static const FColor Quartz;
    static const FColor Red;
    static const FColor Richblue;
    static const FColor Salmon;
    static const FColor Scarlet;
    static const FColor Seagreen;
    static const FColor Semisweetchocolate;
    static const FColor Sienna;
    static const FColor Silver;
    static const FColor Skyblue;
    static const FColor Slateblue;
    static const FColor Spicypink;
    static const FColor Springgreen;
    static const FColor Steelblue;
    static const FColor Summersky;
    static const FColor Tan;
    static const FColor Thistle;
    static const FColor Turquoise;
    static const FColor Verydarkbrown;
    static const FColor Verylightgrey;
    static const FColor Violet;
    static const FColor Violetred;
    static const FColor Wheat;
    static const FColor White;
    static const FColor Yellow;
    static const FColor Yellowgreen;

private:
    TColorsMap ColorsMap;
    TColorsLookup ColorsLookup;
};

// The process-wide list; empty until RegisterStandardColors runs.
extern FColorList GNamedColors;
