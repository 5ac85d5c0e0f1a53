// Start-up registrations of the Core module: its module registrant and the names that
// other subsystems key their map-check and import messages by, entered into the name
// table before anything runs.
#include "Internationalization/Text.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

// Binds the module name Core to FDefaultModule through the module manager's macro, so Core
// registers no module class of its own.
VT_IMPLEMENT_MODULE(FDefaultModule, Core)

namespace
{
    // The array holds only string literals behind const pointers, so it is filled before any
    // constructor in this file runs. Each text becomes a name exactly as written, so correcting a
    // spelling here registers a new name rather than renaming the existing one. The two package
    // paths at the end are registered the same way as the message names.
    const ANSICHAR* const MessageNameTexts[] = {
        "AbstractClass", "ActorIsObselete", "ActorLargeShadowCaster", "Animation_CouldNotBuildSkeleton",
        "Animation_CouldNotFindRootTrack", "Animation_CouldNotFindTrack", "Animation_DuplicatedBone",
        "Animation_InvalidData", "Animation_MissingBones", "Animation_RootTrackMismatch", "Animation_TransformError",
        "Animation_ZeroLength", "AudioComponentNull", "BrushComponentNull", "BrushZeroPolygons",
        "CameraAspectRatioIsZero", "CleanBSPMaterials", "DeprecatedClass", "DuplicateLevelInfo",
        "ElementsWithZeroTriangles", "FilenameIsTooLongForCooking", "FixedUpDeletedLayerWeightmap",
        "FixedUpIncorrectLayerWeightmap", "FixedUpSharedLayerWeightmap", "FoliageMissingStaticMesh",
        "FoliageMissingStaticMesh", "Generic_CannotDeleteReferenced", "Generic_FBXFileParseFailed",
        "Generic_ImportingNewObjectFailed", "Generic_LoadingSceneFailed", "Generic_MeshNotFound",
        "Generic_Mesh_ConvertSmoothingGroupFailed", "Generic_Mesh_LOD_InvalidIndex",
        "Generic_Mesh_LOD_MultipleFilesSelected", "Generic_Mesh_LOD_NoFileSelected",
        "Generic_Mesh_MaterialIndexInconsistency", "Generic_Mesh_MeshNotFound", "Generic_Mesh_NoGeometry",
        "Generic_Mesh_NoSmoothingGroup", "Generic_Mesh_SmallGeometry", "Generic_Mesh_TriangulationFailed",
        "Generic_Mesh_UnsupportingSmoothingGroup", "Generic_SameNameAssetExists", "Generic_SameNameAssetOverriding",
        "InvalidDrawscale", "InvalidTrace", "LandscapeComponentPostLoad_Warning", "LevelStreamingVolume",
        "LightComponentNull", "MatchingLightGUID", "MoreMaterialsThanReferenced", "MultipleSkyLights",
        "NoDamageType", "NoKillZ", "NoLevelsAssociated", "NonCoPlanarPolys", "PSysCompErrorEmptyActorRef",
        "PSysCompErrorEmptyMaterialRef", "ParticleSystemComponentNull", "PlanarBrush", "RebuildLighting",
        "RebuildPaths", "RepairedPaintedVertexColors", "SameLocation", "ShadowCasterUsingBoundsScale",
        "SimpleCollisionButNonUniformScale", "SkelMeshActorNoPhysAsset", "SkeletalMeshComponent",
        "SkeletalMeshNull", "SkeletalMesh_BonesAreMissingFromBindPose", "SkeletalMesh_DifferentRoot",
        "SkeletalMesh_DuplicateBones", "SkeletalMesh_ExceedsMaxBoneCount", "SkeletalMesh_FailedToCreatePhyscisAsset",
        "SkeletalMesh_InvalidBindPose", "SkeletalMesh_InvalidBone", "SkeletalMesh_InvalidNode",
        "SkeletalMesh_InvalidRoot", "SkeletalMesh_LOD_BonesDoNotMatch", "SkeletalMesh_LOD_FailedToImport",
        "SkeletalMesh_LOD_HasSoftVerts", "SkeletalMesh_LOD_IncorrectParent", "SkeletalMesh_LOD_MissingBone",
        "SkeletalMesh_LOD_MissingMorphTarget", "SkeletalMesh_LOD_MissingSocketBone",
        "SkeletalMesh_LOD_RootNameIncorrect", "SkeletalMesh_MultipleRoots", "SkeletalMesh_NoAssociatedCluster",
        "SkeletalMesh_NoBindPoseInScene", "SkeletalMesh_NoBoneFound", "SkeletalMesh_NoInfluences",
        "SkeletalMesh_NoMeshFoundOnRoot", "SkeletalMesh_NoUVSet", "SkeletalMesh_NoWeightsOnDeformer",
        "SkeletalMesh_RestoreSortingForSectionNumber", "SkeletalMesh_RestoreSortingMismatchedStrips",
        "SkeletalMesh_RestoreSortingNoSectionMatch", "SkeletalMesh_SectionWithNoTriangle",
        "SkeletalMesh_SkeletonRecreateError", "SkeletalMesh_TooManyVertices", "SkeletalMesh_VertMissingInfluences",
        "SoundCueNull", "StaticComponentHasInvalidLightmapSettings", "StaticMeshComponent", "StaticMeshNull",
        "StaticMesh_NoTriangles", "StaticMesh_TooManyMaterials", "StaticMesh_UVSetLayoutProblem", "StaticPhysNone",
        "UsingExternalObject", "VertexColorsNotMatchOriginalMesh", "VolumeActorCollisionComponentNULL",
        "VolumeActorZeroRadius",
        // The reflection packages of Core and CoreUObject.
        "/Script/Core", "/Script/CoreUObject",
    };

    // Enters every text above in order; the names live in the table for the whole process.
    struct FCoreNameRegistration
    {
        // The constructor walks the whole array, so adding a text to the array is all it takes to
        // register it.
        FCoreNameRegistration()
        {
            for (const ANSICHAR* Text : MessageNameTexts)
            {
                // The FName built here is discarded at once; only its effect of adding the text to
                // the name table is wanted.
                FName(Text, ENameFindMode::Add);
            }
        }
    };
    // This object is built during this file's dynamic initialization at start-up. The language
    // leaves its order against other files' static objects unspecified, so their initializers
    // cannot count on these names being in the table yet.
    FCoreNameRegistration GCoreNameRegistration;

    // Localized texts of Core made at start-up, so that the localization tables know their
    // namespaces and keys before anything asks: the words that booleans and empty values
    // are shown with, and the messages of text formatting and text serialization.
    const FText CoreLocalizedTexts[] = {
        VT_LOCTEXT("Core.Text", "Error_CommentDoesntStartWithQMark",
                   "ERR: The Comment for Arg Block {0} does not start with a '?'."),
        VT_LOCTEXT("Core.Text", "Error_NoDigitsAtStartOfBlock",
                   "ERR: Arg Block {0} does not start with the index number of the argument that it references. "
                   "An argument block must start with a positive integer index to the argument its referencing. 0...max."),
        VT_LOCTEXT("Core.Text", "Error_NoClosingBrace", "ERR: Arg Block {0} does not have a closing brace."),
        VT_LOCTEXT("Core.Text", "Error_OpenBraceInBlock",
                   "ERR: Arg Block {0} has an open brace inside it. Braces are not allowed in argument blocks."),
        VT_LOCTEXT("Core.Text", "Error_SerializationFailure", "ERR: Transient text cannot be serialized \"{0}\"."),
        VT_LOCTEXT("Core.Text", "Error_TooFewArgs",
                   "ERR: There are too few arguments. Arg {0} is used in block {1} when {2} is the maximum arg index."),
        VT_LOCTEXT("Core.Text", "Error_UnEscapedCloseBraceOutsideOfArgumentBlock",
                   "ERR: There is an un-escaped }} after Arg Block {0}."),
        VT_LOCTEXT("Core.Text", "Error_UnusedArguments", "ERR: The following arguments were unused ({0})."),
        VT_LOCTEXT("Core.Text", "Error_TooManyArgDigitsInBlock",
                   "ERR: Arg Block {0} has a very large argument number. This is unlikely so it is possibley some other parsing error."),
        VT_LOCTEXT("Core", "True", "True"),
        VT_LOCTEXT("Core", "False", "False"),
        VT_LOCTEXT("Core", "Yes", "Yes"),
        VT_LOCTEXT("Core", "No", "No"),
        VT_LOCTEXT("Core", "None", "None"),
    };
}
