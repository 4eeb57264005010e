// Network connections behind drive letters, read from a mount table of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/disks.h"
#include "platform/filesystem.h"
#include "tests/unit/scratch_dir.h"

namespace {

class Disks : public ::testing::Test {
protected:
    moxel_test::ScratchDir dir{"moxel-disks"};
    void SetUp() override {
        std::string table = dir.file("mounts");
        std::ofstream out(table);
        out << "proc /proc proc rw 0 0\n"
            << "/dev/root / ext4 rw 0 0\n"
            << "server:/export /mnt/nfs nfs4 rw 0 0\n"
            << "//host/my\\040share /mnt/my\\040share cifs rw 0 0\n"
            << "other:/again /mnt/nfs nfs rw 0 0\n";  // the same folder again: the first stays
        out.close();
        disk_use_mount_table(table.c_str());
    }
    void TearDown() override { disk_use_mount_table(nullptr); }
};

TEST_F(Disks, RemoteNamesOfNetworkDrives) {
    ASSERT_EQ(FS_DRIVE_REMOTE, fs_drive_type('D'));
    std::string name;
    ASSERT_TRUE(disk_remote_name('D', &name));
    EXPECT_EQ("server:/export", name);
    ASSERT_TRUE(disk_remote_name('e', &name));
    EXPECT_EQ("//host/my share", name);
    EXPECT_EQ(FS_DRIVE_NO_ROOT, fs_drive_type('F'));
    EXPECT_FALSE(disk_remote_name('F', &name));
    EXPECT_FALSE(disk_remote_name('C', &name));  // the root file system is no connection
    EXPECT_FALSE(disk_remote_name('1', &name));
}

}  // namespace
