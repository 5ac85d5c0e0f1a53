// Directories of the running game and the string operations on paths.
//
// Paths use '/' as separator (backslashes are accepted on input) and are relative to the
// executable's directory unless absolute. The staged tree puts the executable in
// <root>/<game folder>/Binaries/<platform>/, so the game folder is "../../" from there and
// the root the directory above it.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

struct FPathHelpers
{
    // The folder that per-user folders live under, ending in '/': the environment variable
    // VT_USER_ROOT when set (tests and CI re-root every user folder with it), else
    // $XDG_CONFIG_HOME, else ~/.config.
    static FString UserRootDir();
    // The game's user directory followed by "Saved/".
    static FString GameSavedDir();
    // The saved directory followed by "Config/": where generated ini files are written.
    static FString GeneratedConfigDir();

    // The installation root (the folder that holds the engine and the game) as a full
    // path ending in '/'.
    static FString RootDir();
    // The game's folder relative to the executable's directory, ending in '/'.
    static FString GameDir();
    // GameDir + "Saved/Sandboxes", without a trailing '/'.
    static FString SandboxesDir();
    // The root folder written relative to the executable's directory, ending in '/';
    // computed once.
    static const FString& RelativePathToRoot();

    // Joins the parts, inserting '/' after a non-empty result that does not end in '/' or
    // a backslash. Nothing else is normalised.
    static FString Combine(const FString& A, const FString& B);
    static FString Combine(const FString& A, const FString& B, const FString& C);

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
    // Removes each "folder/.." pair and every "./"; false (path left as it stood) when a
    // ".." would climb above the start or through a drive.
    static bool CollapseRelativeDirectories(FString& Path);
    // Backslashes to '/', then one trailing '/' removed unless the path ends in "//" or ":/".
    static void NormalizeDirectoryName(FString& Path);
    // Collapses every run of '/' to one.
    static void RemoveDuplicateSlashes(FString& Path);
    // Rewrites Path relative to the folder of RelativeTo (a folder must end in '/'); false
    // when the two lie on different drives.
    static bool MakePathRelativeTo(FString& Path, const FString& RelativeTo);
    // The standard form: a path under the root becomes relative to the executable's
    // directory; network paths and absolute paths outside the root keep their form.
    static void MakeStandardFilename(FString& Path);
    // The text before the last separator, empty when there is none.
    static FString GetPath(const FString& Path);
    // The text after the last separator; a trailing separator is ignored.
    static FString GetCleanFilename(const FString& Path);
    // The full form of Path with the root replaced by the sandbox SandboxName under
    // SandboxesDir. A path outside the root is a fatal error.
    static FString ConvertToSandboxPath(const FString& Path, const FString& SandboxName);
};
