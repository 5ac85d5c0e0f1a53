// USaveOptionsFile: the player's menu settings in the text file "SaveOptionsFile.txt" of the
// current directory, eighteen values one per line, and the process-wide copy of the last
// values read. Only ReadOptionFile(true) changes that copy; a write leaves it alone.
#pragma once

#include "Containers/String.h"
#include "Scripting/BlueprintFunctionLibrary.h"
#include "UObject/CoreStructs.h"

// The eighteen settings, in file order. Their ranges and meanings belong to the menus.
struct FStrucOptionsData
{
    int32 m_musicvolume = 0;
    int32 m_soundvolume = 0;
    int32 m_Resolution = 0;
    bool m_fullscreen = false;
    int32 m_resolutionQuality = 0;
    int32 m_antiAliasing = 0;
    int32 m_ShadowQuality = 0;
    int32 m_EffectsQuality = 0;
    int32 m_PostProcessQuality = 0;
    // A head-mounted display is in use.
    bool m_Occulus = false;
    bool m_axeInversion = false;
    int32 m_axeVertical = 0;
    int32 m_axeHorizontal = 0;
    // The player's nickname.
    FString m_Pseudo;
    // Ship type.
    int32 m_TypeVaisseau = 0;
    // Name of the game the player hosts.
    FString m_NomPartie;
    // The settings have been initialised.
    bool m_FichierInit = false;
    // Camera view type.
    int32 m_TypeVue = 0;
};
VT_REFLECTED_STRUCT(FStrucOptionsData)

class USaveOptionsFile : public UBlueprintFunctionLibrary
{
    VT_DECLARE_CLASS(USaveOptionsFile, UBlueprintFunctionLibrary, 0, 0, "/Script/QVX", "Engine")
public:
    explicit USaveOptionsFile(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The file name, opened relative to the current directory.
    static constexpr const char* FileName = "SaveOptionsFile.txt";
    // Longest nickname and game name kept when reading, in UTF-8 bytes.
    static constexpr int32 MaxPseudoBytes = 99;
    static constexpr int32 MaxNomPartieBytes = 199;

    // Replaces the file with the values in parameter order: numbers in decimal, bools as 0 or
    // 1, texts in UTF-8 as they stand, each followed by a line end except the last. A file
    // that cannot be opened is not written.
    static void WriteOptionInFile(int32 musicvolume, int32 soundvolume, int32 Resolution, bool fullscreen,
                                  int32 resolutionQuality, int32 antiAliasing, int32 ShadowQuality,
                                  int32 EffectsQuality, int32 PostProcessQuality, bool Occulus, bool axeInversion,
                                  int32 axeVertical, int32 axeHorizontal, FString pseudo, int32 typeVaisseau,
                                  FString nomPartie, bool FichierInit, int32 TypeVue);

    // With ReadFile, reads the file into the cached settings first (a missing file leaves
    // them as they are); returns a copy of the cache.
    static FStrucOptionsData ReadOptionFile(bool ReadFile);
};
