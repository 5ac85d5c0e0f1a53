// Directories of the engine and the game, and the string operations on paths.
//
// Paths use '/' as separator (backslashes are accepted on input) and are relative to the
// executable's directory unless absolute. Directory getters return folders ending in '/',
// except SandboxesDir. The user folders depend on the command line, which must be stored
// before they are asked for.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

struct FPathHelpers
{
    // The folder that holds the engine folder, as a full path.
    static FString RootDir();
    // The engine folder, relative to the executable's directory.
    static FString EngineDir();
    static FString EngineConfigDir();
    static FString EngineContentDir();
    static FString EnginePluginsDir();
    // Per-user engine folder: under the user settings folder, named after the engine and
    // its major.minor version, when saving to the user folder or the engine is installed;
    // otherwise EngineDir.
    static FString EngineUserDir();
    // As EngineUserDir, with "Common" in place of the version.
    static FString EngineVersionAgnosticUserDir();
    static FString EngineSavedDir();

    // The game folder, relative to the executable's directory.
    static FString GameDir();
    static FString GameConfigDir();
    static FString GameContentDir();
    static FString GameIntermediateDir();
    static FString GamePluginsDir();
    // GameDir + "Saved/Sandboxes", without a trailing '/'.
    static FString SandboxesDir();
    // The user settings folder / game name when saving to the user folder; else GameDir /
    // the "UserDir=" value when the command line has one; otherwise GameDir.
    static FString GameUserDir();
    static FString GameSavedDir();
    // The saved directory followed by "Config/": where generated ini files are written.
    static FString GeneratedConfigDir();
    static FString GameLogDir();
    static FString AutomationDir();
    static FString CloudDir();
    static FString VideoCaptureDir();
    static FString BugItDir();
    static FString ScreenShotDir();

    // The root folder written relative to the executable's directory, ending in '/';
    // computed once.
    static const FString& RelativePathToRoot();
    // True when user data goes to the user settings folder: an installed run or the switch
    // "SaveToUserDir". Decided once.
    static bool ShouldSaveToUserDir();

    // Joins the parts, inserting '/' after a non-empty result that does not end in '/' or
    // a backslash. Nothing else is normalised.
    static FString Combine(const FString& A, const FString& B);
    static FString Combine(const FString& A, const FString& B, const FString& C);
    static FString Combine(const FString& A, const FString& B, const FString& C, const FString& D);

    // A relative path joined to the executable's directory (or BasePath); then backslashes
    // become '/' and ".." references are collapsed where possible.
    static FString ConvertRelativePathToFull(const FString& Path);
    static FString ConvertRelativePathToFull(const FString& BasePath, const FString& Path);
    // False for paths starting with a separator, "root:/" or a drive letter and ':'.
    static bool IsRelative(const FString& Path);
    static bool IsDriveLetter(TCHAR Character);
    // True when the path names only a drive or root with nothing below it ("C:", "\\",
    // "C:/a/../", an empty path).
    static bool IsDrive(const FString& Path);
    // Removes each "folder/.." pair and every "." folder followed by '/'; false, path
    // unchanged, when a ".." would climb above the start or through a drive.
    static bool CollapseRelativeDirectories(FString& Path);
    // Backslashes to '/', then one trailing '/' removed unless the path ends in "//" or ":/".
    static void NormalizeDirectoryName(FString& Path);
    // Collapses every run of '/' to one.
    static void RemoveDuplicateSlashes(FString& Path);
    // Rewrites Path relative to the folder of RelativeTo (a folder must end in '/'); false,
    // path unchanged, when the two lie on different drives.
    static bool MakePathRelativeTo(FString& Path, const FString& RelativeTo);
    // The standard form: a path under the root becomes relative to the executable's
    // directory; network paths and absolute paths outside the root keep their form.
    static void MakeStandardFilename(FString& Path);
    // The text before the last separator, empty when there is none.
    static FString GetPath(const FString& Path);
    // The text after the last separator; a trailing separator is ignored.
    static FString GetCleanFilename(const FString& Path);
    // The file name without its extension; a point inside a folder name is not taken for
    // an extension when the path is kept.
    static FString GetBaseFilename(const FString& Path, bool bRemovePath = true);
    // The text after the last '.' of the clean file name, empty when it has none.
    static FString GetExtension(const FString& Path, bool bIncludeDot = false);
    // True when a file exists at the path.
    static bool FileExists(const FString& Path);
    // Folder / Prefix + 32 hexadecimal digits + Extension (which brings its own '.'), a name
    // no file has yet. Nothing is created.
    static FString CreateTempFilename(const FString& Folder, const FString& Prefix, const FString& Extension);
    // The full form of Path with the root replaced by the sandbox SandboxName under
    // SandboxesDir. A path outside the root is a fatal error.
    static FString ConvertToSandboxPath(const FString& Path, const FString& SandboxName);

    // The project file path, '/'-separated; set during start-up, read afterwards.
    static void SetProjectFilePath(const FString& Path);
    static const FString& GetProjectFilePath();
    static bool IsProjectFilePathSet();

    // Localization folders: the configured list once the configuration is ready, until then
    // a built-in default folder.
    static const TArray<FString>& EngineLocalizationPaths();
    static const TArray<FString>& EditorLocalizationPaths();
    static const TArray<FString>& GameLocalizationPaths();
    static const TArray<FString>& PropertyNameLocalizationPaths();
    static const TArray<FString>& ToolTipLocalizationPaths();
};
