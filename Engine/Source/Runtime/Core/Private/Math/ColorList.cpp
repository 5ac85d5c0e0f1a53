/*
 * Holds a table of named opaque colors and looks them up by position. Each color is a static
 * constant of FColorList. RegisterStandardColors passes each one to AddColor, which records it
 * twice: in ColorsMap under its lowercase name, and in ColorsLookup, where its position is the
 * order of registration. GetColorAt reads the color at a position, and GetNameAt finds the name
 * stored for the pointer at that position. Both depend on RegisterStandardColors having filled the
 * two containers first; until then they can only return their fallbacks.
 */
#include "Math/ColorList.h"

// Single shared instance; its lookups return nothing useful until RegisterStandardColors has been
// called on it.
FColorList GNamedColors;

// Every constant below has alpha 255, so each registered color is fully opaque.
const FColor FColorList::Black(0, 0, 0, 255);
const FColor FColorList::Aquamarine(112, 219, 147, 255);
const FColor FColorList::Bakerchocolate(92, 51, 23, 255);
const FColor FColorList::Blue(0, 0, 255, 255);
const FColor FColorList::Blueviolet(159, 95, 159, 255);
const FColor FColorList::Brass(181, 166, 66, 255);
const FColor FColorList::Brightgold(217, 217, 25, 255);
const FColor FColorList::Brown(166, 42, 42, 255);
const FColor FColorList::Bronze(140, 120, 83, 255);
const FColor FColorList::Bronzeii(166, 125, 61, 255);
const FColor FColorList::Cadetblue(95, 159, 159, 255);
const FColor FColorList::Coolcopper(217, 135, 25, 255);
const FColor FColorList::Copper(184, 115, 51, 255);
// Same channel values as Orange; the two are still separate objects, so GetNameAt tells them apart
// by address and not by value.
const FColor FColorList::Coral(255, 127, 0, 255);
const FColor FColorList::Cornflowerblue(66, 66, 111, 255);
const FColor FColorList::Cyan(0, 255, 255, 255);
// Same channel values as Verydarkbrown; as with Coral and Orange, each keeps its own name because
// lookups compare pointers.
const FColor FColorList::Darkbrown(92, 64, 51, 255);
const FColor FColorList::Darkgreen(47, 79, 47, 255);
const FColor FColorList::Darkgreencopper(74, 118, 110, 255);
const FColor FColorList::Darkolivegreen(79, 79, 47, 255);
const FColor FColorList::Darkorchid(153, 50, 205, 255);
const FColor FColorList::Darkpurple(135, 31, 120, 255);
const FColor FColorList::Darkslateblue(107, 35, 142, 255);
const FColor FColorList::Darkslategrey(47, 79, 79, 255);
const FColor FColorList::Darktan(151, 105, 79, 255);
const FColor FColorList::Darkturquoise(112, 147, 219, 255);
const FColor FColorList::Darkwood(133, 94, 66, 255);
const FColor FColorList::Dimgrey(84, 84, 84, 255);
const FColor FColorList::Dustyrose(133, 99, 99, 255);
const FColor FColorList::Feldspar(209, 146, 117, 255);
const FColor FColorList::Firebrick(142, 35, 35, 255);
const FColor FColorList::Forestgreen(35, 142, 35, 255);
const FColor FColorList::Gold(205, 127, 50, 255);
const FColor FColorList::Goldenrod(219, 219, 112, 255);
const FColor FColorList::Green(0, 255, 0, 255);
const FColor FColorList::Greencopper(82, 127, 118, 255);
const FColor FColorList::Greenyellow(147, 219, 112, 255);
const FColor FColorList::Grey(192, 192, 192, 255);
const FColor FColorList::Huntergreen(33, 94, 33, 255);
const FColor FColorList::Indianred(78, 47, 47, 255);
const FColor FColorList::Khaki(159, 159, 95, 255);
const FColor FColorList::Lightblue(192, 217, 217, 255);
const FColor FColorList::Lightgrey(168, 168, 168, 255);
const FColor FColorList::Lightsteelblue(143, 143, 189, 255);
const FColor FColorList::Lightwood(233, 194, 166, 255);
const FColor FColorList::Limegreen(50, 205, 50, 255);
const FColor FColorList::Magenta(255, 0, 255, 255);
const FColor FColorList::Mandarianorange(228, 120, 51, 255);
const FColor FColorList::Maroon(142, 35, 107, 255);
const FColor FColorList::Mediumaquamarine(50, 205, 153, 255);
const FColor FColorList::Mediumblue(50, 50, 205, 255);
const FColor FColorList::Mediumforestgreen(107, 142, 35, 255);
const FColor FColorList::Mediumgoldenrod(234, 234, 174, 255);
const FColor FColorList::Mediumorchid(147, 112, 219, 255);
const FColor FColorList::Mediumseagreen(66, 111, 66, 255);
const FColor FColorList::Mediumslateblue(127, 0, 255, 255);
const FColor FColorList::Mediumspringgreen(127, 255, 0, 255);
const FColor FColorList::Mediumturquoise(112, 219, 219, 255);
const FColor FColorList::Mediumvioletred(219, 112, 147, 255);
const FColor FColorList::Mediumwood(166, 128, 100, 255);
const FColor FColorList::Midnightblue(47, 47, 79, 255);
const FColor FColorList::Navyblue(35, 35, 142, 255);
const FColor FColorList::Neonblue(77, 77, 255, 255);
const FColor FColorList::Neonpink(255, 110, 199, 255);
const FColor FColorList::Newmidnightblue(0, 0, 156, 255);
const FColor FColorList::Newtan(235, 199, 158, 255);
const FColor FColorList::Oldgold(207, 181, 59, 255);
const FColor FColorList::Orange(255, 127, 0, 255);
const FColor FColorList::Orangered(255, 36, 0, 255);
const FColor FColorList::Orchid(219, 112, 219, 255);
const FColor FColorList::Palegreen(143, 188, 143, 255);
const FColor FColorList::Pink(188, 143, 143, 255);
const FColor FColorList::Plum(234, 173, 234, 255);
const FColor FColorList::Quartz(217, 217, 243, 255);
const FColor FColorList::Red(255, 0, 0, 255);
const FColor FColorList::Richblue(89, 89, 171, 255);
const FColor FColorList::Salmon(111, 66, 66, 255);
const FColor FColorList::Scarlet(140, 23, 23, 255);
const FColor FColorList::Seagreen(35, 142, 104, 255);
const FColor FColorList::Semisweetchocolate(107, 66, 38, 255);
const FColor FColorList::Sienna(142, 107, 35, 255);
const FColor FColorList::Silver(230, 232, 250, 255);
const FColor FColorList::Skyblue(50, 153, 204, 255);
const FColor FColorList::Slateblue(0, 127, 255, 255);
const FColor FColorList::Spicypink(255, 28, 174, 255);
const FColor FColorList::Springgreen(0, 255, 127, 255);
const FColor FColorList::Steelblue(35, 107, 142, 255);
const FColor FColorList::Summersky(56, 176, 222, 255);
const FColor FColorList::Tan(219, 147, 112, 255);
const FColor FColorList::Thistle(216, 191, 216, 255);
const FColor FColorList::Turquoise(173, 234, 234, 255);
const FColor FColorList::Verydarkbrown(92, 64, 51, 255);
const FColor FColorList::Verylightgrey(205, 205, 205, 255);
const FColor FColorList::Violet(79, 47, 79, 255);
const FColor FColorList::Violetred(204, 50, 153, 255);
const FColor FColorList::Wheat(216, 216, 191, 255);
// Besides being registered, this is the fallback that GetColorAt returns for any index outside the
// table.
const FColor FColorList::White(255, 255, 255, 255);
const FColor FColorList::Yellow(255, 255, 0, 255);
const FColor FColorList::Yellowgreen(153, 204, 50, 255);

// The call order fixes each color's position: black gets index 0, aquamarine 1, and so on, down to
// yellowgreen at 98 after 99 calls. Inserting a call in the middle shifts the index of every later
// color, and so changes what GetColorAt and GetNameAt return for a stored index.
void FColorList::RegisterStandardColors()
{
    // AddColor adds one to this counter per call, so when the method ends it equals the number of
    // colors added here.
    int32 ColorIndex = 0;
    // Passes the constant's address rather than a copy, because GetNameAt finds the name by
    // comparing addresses.
    AddColor(TEXT("black"), &Black, ColorIndex);
    AddColor(TEXT("aquamarine"), &Aquamarine, ColorIndex);
    AddColor(TEXT("bakerchocolate"), &Bakerchocolate, ColorIndex);
    AddColor(TEXT("blue"), &Blue, ColorIndex);
    AddColor(TEXT("blueviolet"), &Blueviolet, ColorIndex);
    AddColor(TEXT("brass"), &Brass, ColorIndex);
    AddColor(TEXT("brightgold"), &Brightgold, ColorIndex);
    AddColor(TEXT("brown"), &Brown, ColorIndex);
    AddColor(TEXT("bronze"), &Bronze, ColorIndex);
    AddColor(TEXT("bronzeii"), &Bronzeii, ColorIndex);
    AddColor(TEXT("cadetblue"), &Cadetblue, ColorIndex);
    AddColor(TEXT("coolcopper"), &Coolcopper, ColorIndex);
    AddColor(TEXT("copper"), &Copper, ColorIndex);
    AddColor(TEXT("coral"), &Coral, ColorIndex);
    AddColor(TEXT("cornflowerblue"), &Cornflowerblue, ColorIndex);
    AddColor(TEXT("cyan"), &Cyan, ColorIndex);
    AddColor(TEXT("darkbrown"), &Darkbrown, ColorIndex);
    AddColor(TEXT("darkgreen"), &Darkgreen, ColorIndex);
    AddColor(TEXT("darkgreencopper"), &Darkgreencopper, ColorIndex);
    AddColor(TEXT("darkolivegreen"), &Darkolivegreen, ColorIndex);
    AddColor(TEXT("darkorchid"), &Darkorchid, ColorIndex);
    AddColor(TEXT("darkpurple"), &Darkpurple, ColorIndex);
    AddColor(TEXT("darkslateblue"), &Darkslateblue, ColorIndex);
    AddColor(TEXT("darkslategrey"), &Darkslategrey, ColorIndex);
    AddColor(TEXT("darktan"), &Darktan, ColorIndex);
    AddColor(TEXT("darkturquoise"), &Darkturquoise, ColorIndex);
    AddColor(TEXT("darkwood"), &Darkwood, ColorIndex);
    AddColor(TEXT("dimgrey"), &Dimgrey, ColorIndex);
    AddColor(TEXT("dustyrose"), &Dustyrose, ColorIndex);
    AddColor(TEXT("feldspar"), &Feldspar, ColorIndex);
    AddColor(TEXT("firebrick"), &Firebrick, ColorIndex);
    AddColor(TEXT("forestgreen"), &Forestgreen, ColorIndex);
    AddColor(TEXT("gold"), &Gold, ColorIndex);
    AddColor(TEXT("goldenrod"), &Goldenrod, ColorIndex);
    AddColor(TEXT("green"), &Green, ColorIndex);
    AddColor(TEXT("greencopper"), &Greencopper, ColorIndex);
    AddColor(TEXT("greenyellow"), &Greenyellow, ColorIndex);
    AddColor(TEXT("grey"), &Grey, ColorIndex);
    AddColor(TEXT("huntergreen"), &Huntergreen, ColorIndex);
    AddColor(TEXT("indianred"), &Indianred, ColorIndex);
    AddColor(TEXT("khaki"), &Khaki, ColorIndex);
    AddColor(TEXT("lightblue"), &Lightblue, ColorIndex);
    AddColor(TEXT("lightgrey"), &Lightgrey, ColorIndex);
    AddColor(TEXT("lightsteelblue"), &Lightsteelblue, ColorIndex);
    AddColor(TEXT("lightwood"), &Lightwood, ColorIndex);
    AddColor(TEXT("limegreen"), &Limegreen, ColorIndex);
    AddColor(TEXT("magenta"), &Magenta, ColorIndex);
    AddColor(TEXT("mandarianorange"), &Mandarianorange, ColorIndex);
    AddColor(TEXT("maroon"), &Maroon, ColorIndex);
    AddColor(TEXT("mediumaquamarine"), &Mediumaquamarine, ColorIndex);
    AddColor(TEXT("mediumblue"), &Mediumblue, ColorIndex);
    AddColor(TEXT("mediumforestgreen"), &Mediumforestgreen, ColorIndex);
    AddColor(TEXT("mediumgoldenrod"), &Mediumgoldenrod, ColorIndex);
    AddColor(TEXT("mediumorchid"), &Mediumorchid, ColorIndex);
    AddColor(TEXT("mediumseagreen"), &Mediumseagreen, ColorIndex);
    AddColor(TEXT("mediumslateblue"), &Mediumslateblue, ColorIndex);
    AddColor(TEXT("mediumspringgreen"), &Mediumspringgreen, ColorIndex);
    AddColor(TEXT("mediumturquoise"), &Mediumturquoise, ColorIndex);
    AddColor(TEXT("mediumvioletred"), &Mediumvioletred, ColorIndex);
    AddColor(TEXT("mediumwood"), &Mediumwood, ColorIndex);
    AddColor(TEXT("midnightblue"), &Midnightblue, ColorIndex);
    AddColor(TEXT("navyblue"), &Navyblue, ColorIndex);
    AddColor(TEXT("neonblue"), &Neonblue, ColorIndex);
    AddColor(TEXT("neonpink"), &Neonpink, ColorIndex);
    AddColor(TEXT("newmidnightblue"), &Newmidnightblue, ColorIndex);
    AddColor(TEXT("newtan"), &Newtan, ColorIndex);
    AddColor(TEXT("oldgold"), &Oldgold, ColorIndex);
    AddColor(TEXT("orange"), &Orange, ColorIndex);
    AddColor(TEXT("orangered"), &Orangered, ColorIndex);
    AddColor(TEXT("orchid"), &Orchid, ColorIndex);
    AddColor(TEXT("palegreen"), &Palegreen, ColorIndex);
    AddColor(TEXT("pink"), &Pink, ColorIndex);
    AddColor(TEXT("plum"), &Plum, ColorIndex);
    AddColor(TEXT("quartz"), &Quartz, ColorIndex);
    AddColor(TEXT("red"), &Red, ColorIndex);
    AddColor(TEXT("richblue"), &Richblue, ColorIndex);
    AddColor(TEXT("salmon"), &Salmon, ColorIndex);
    AddColor(TEXT("scarlet"), &Scarlet, ColorIndex);
    AddColor(TEXT("seagreen"), &Seagreen, ColorIndex);
    AddColor(TEXT("semisweetchocolate"), &Semisweetchocolate, ColorIndex);
    AddColor(TEXT("sienna"), &Sienna, ColorIndex);
    AddColor(TEXT("silver"), &Silver, ColorIndex);
    AddColor(TEXT("skyblue"), &Skyblue, ColorIndex);
    AddColor(TEXT("slateblue"), &Slateblue, ColorIndex);
    AddColor(TEXT("spicypink"), &Spicypink, ColorIndex);
    AddColor(TEXT("springgreen"), &Springgreen, ColorIndex);
    AddColor(TEXT("steelblue"), &Steelblue, ColorIndex);
    AddColor(TEXT("summersky"), &Summersky, ColorIndex);
    AddColor(TEXT("tan"), &Tan, ColorIndex);
    AddColor(TEXT("thistle"), &Thistle, ColorIndex);
    AddColor(TEXT("turquoise"), &Turquoise, ColorIndex);
    AddColor(TEXT("verydarkbrown"), &Verydarkbrown, ColorIndex);
    AddColor(TEXT("verylightgrey"), &Verylightgrey, ColorIndex);
    AddColor(TEXT("violet"), &Violet, ColorIndex);
    AddColor(TEXT("violetred"), &Violetred, ColorIndex);
    AddColor(TEXT("wheat"), &Wheat, ColorIndex);
    AddColor(TEXT("white"), &White, ColorIndex);
    AddColor(TEXT("yellow"), &Yellow, ColorIndex);
    // Last entry, at index 98; GetColorAt and GetNameAt fall back for any index from 99 upward.
    AddColor(TEXT("yellowgreen"), &Yellowgreen, ColorIndex);
}

// Records one color under its name and appends its pointer to the position list. The pointer must
// outlive the table, which the static constants above do.
void FColorList::AddColor(const TCHAR* ColorName, const FColor* ColorPtr, int32& ColorIndex)
{
    // Keys are copied into FStrings, so the name text passed in need not stay alive after the
    // call.
    ColorsMap.Add(FString(ColorName), ColorPtr);
    // Appending makes the new color's index the previous count: the first call stores at 0.
    ColorsLookup.Add(ColorPtr);
    // Keeps the caller's counter equal to the number of colors added during its sequence of calls.
    ++ColorIndex;
}

// Returns a reference to the registered constant itself. For a negative index or one past the end,
// for example -1 or 99, it returns White.
const FColor& FColorList::GetColorAt(int32 Index) const
{
    // Both bounds are checked because Index is signed and can come in negative.
    if (Index >= 0 && Index < ColorsLookup.Num())
    {
        return *ColorsLookup[Index];
    }
    // Falls back instead of failing, so a caller gets a usable color for any index.
    return White;
}

// Turns a position into a name in two steps: ColorsLookup gives the pointer at that position, then
// ColorsMap is searched by value for the key that maps to that pointer.
const FString& FColorList::GetNameAt(int32 Index) const
{
    // Same bounds rule as GetColorAt; anything outside it yields the fallback name.
    if (Index >= 0 && Index < ColorsLookup.Num())
    {
        // FindKey searches by value, not by key. Because values are addresses, Coral and Orange
        // resolve to their own names even though their colors are equal.
        if (const FString* Name = ColorsMap.FindKey(ColorsLookup[Index]))
        {
            // The returned reference points at the key stored inside ColorsMap.
            return *Name;
        }
    }
    // A function-local static, so the returned reference still refers to a living string after
    // this method returns.
    static const FString BadIndex(TEXT("BadIndex"));
    return BadIndex;
}
