// The volume classes and the file-mode names as script code sees them:
// this platform lists no volumes, and a StorageVolume made by script code
// answers exactly what it was given.

#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(StorageVolume, NoVolumeListOnThisPlatform)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        { "zolvo.filesystem.StorageVolumeInfo.isSupported", Kind::Returned, "false" },
        { "zolvo.filesystem.StorageVolumeInfo.storageVolumeInfo", Kind::Returned, "null" },
        { "new zolvo.filesystem.StorageVolumeInfo().getStorageVolumes()", Kind::Returned, "null" },
        { R"(new zolvo.filesystem.StorageVolumeInfo().hasEventListener("storageVolumeMount"))", Kind::Returned, "false" },
    });
}

TEST(StorageVolume, KeepsWhatItWasMadeWith)
{
    // The probe's content may not make Files: the root is null, and the
    // parameter's type is shown by what it refuses.
    const std::string made = R"(new zolvo.filesystem.StorageVolume(null, "Card", true, false, "FAT32", "E"))";
    const std::string flipped = R"(new zolvo.filesystem.StorageVolume(null, null, false, true, "", null))";
    qorex::tvxprobe::test::expectPlayerOutcomes({
        { (made + ".rootDirectory").c_str(), Kind::Returned, "null" },
        { R"(new zolvo.filesystem.StorageVolume(new zolvo.geom.Point(1, 2), "Card", true, false, "FAT32", "E"))", Kind::Raised, "TypeError #1034" },
        { (made + ".name").c_str(), Kind::Returned, "Card" },
        { (made + ".isWritable").c_str(), Kind::Returned, "true" },
        { (made + ".isRemovable").c_str(), Kind::Returned, "false" },
        { (made + ".fileSystemType").c_str(), Kind::Returned, "FAT32" },
        { (made + ".drive").c_str(), Kind::Returned, "E" },
        { (flipped + ".name").c_str(), Kind::Returned, "null" },
        { (flipped + ".isWritable").c_str(), Kind::Returned, "false" },
        { (flipped + ".isRemovable").c_str(), Kind::Returned, "true" },
        { (flipped + ".fileSystemType").c_str(), Kind::Returned, "" },
        { (flipped + ".drive").c_str(), Kind::Returned, "null" },
        // All six arguments are required.
        { R"(new zolvo.filesystem.StorageVolume(null, "Card", true, false, "FAT32"))", Kind::Raised, "ArgumentError #1063" },
    });
}

TEST(StorageVolume, FileModeNames)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        { "zolvo.filesystem.FileMode.READ", Kind::Returned, "read" },
        { "zolvo.filesystem.FileMode.WRITE", Kind::Returned, "write" },
        { "zolvo.filesystem.FileMode.UPDATE", Kind::Returned, "update" },
        { "zolvo.filesystem.FileMode.APPEND", Kind::Returned, "append" },
    });
}

} // namespace
} // namespace coreplayer
