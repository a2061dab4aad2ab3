#include "platform/mounts.h"

#include <gio/gunixmounts.h>
#include <gtest/gtest.h>

namespace {

using orvale_app_lib::platform::drive_mount_point;
using orvale_app_lib::platform::MountEntry;

// A desktop's mount table: the system's own file systems, and drives and
// shares mounted in each of the places that mount them.
const std::vector<MountEntry> kTable = {
    {"/", "ext4", "/dev/sda2"},
    {"/proc", "proc", "proc"},
    {"/sys", "sysfs", "sysfs"},
    {"/dev", "devtmpfs", "udev"},
    {"/dev/shm", "tmpfs", "tmpfs"},
    {"/run", "tmpfs", "tmpfs"},
    {"/run/user/1000", "tmpfs", "tmpfs"},
    {"/boot", "ext4", "/dev/sda1"},
    {"/home", "ext4", "/dev/sda3"},
    {"/tmp", "tmpfs", "tmpfs"},
    {"/media/ana/DJDRIVE", "exfat", "/dev/sdb1"},
    {"/media/DJDRIVE", "vfat", "/dev/sdc1"},
    {"/run/media/ana/Ext", "ntfs3", "/dev/sdd1"},
    {"/mnt/DJDRIVE", "fuseblk", "/dev/loop0"},
    {"/mnt/share", "cifs", "//nas/music"},
    {"/mnt/nfs", "nfs4", "nas:/export/music"},
    {"/home/ana/nas", "fuse.sshfs", "ana@nas:/music"},
    // Part of a drive bound elsewhere is no drive's top.
    {"/mnt/bound", "exfat", "/dev/sdb1", "/Music"},
    // A drive mounted again over the first one hides it.
    {"/media/ana/DJDRIVE", "exfat", "/dev/sde1"},
};

TEST(DriveMountPoint, TheMountThatHoldsThePathUnlessItIsTheSystemsOwn) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"/media/ana/DJDRIVE/Music/House/a2.mp3", "/media/ana/DJDRIVE"},
      {"/media/DJDRIVE/Music/House/a2.mp3", "/media/DJDRIVE"},
      {"/run/media/ana/Ext/Music/a.mp3", "/run/media/ana/Ext"},
      {"/mnt/DJDRIVE/Music/a.mp3", "/mnt/DJDRIVE"},
      {"/mnt/share/Music/a.mp3", "/mnt/share"},
      {"/mnt/nfs/a.mp3", "/mnt/nfs"},
      {"/home/ana/nas/Music/a.mp3", "/home/ana/nas"},
      {"/media/DJDRIVE", "/media/DJDRIVE"},
      // The system's own file systems.
      {"/home/ana/Music/a.mp3", std::nullopt},
      {"/opt/Music/a.mp3", std::nullopt},
      {"/", std::nullopt},
      {"/proc/self/mountinfo", std::nullopt},
      {"/sys/kernel/a.mp3", std::nullopt},
      {"/dev/shm/a.mp3", std::nullopt},
      {"/run/lock/a.mp3", std::nullopt},
      {"/run/user/1000/a.mp3", std::nullopt},
      {"/boot/a.mp3", std::nullopt},
      {"/tmp/Music/a.mp3", std::nullopt},
      {"/mnt/bound/a.mp3", std::nullopt},
      // A name that begins like a mount point lies on the root file system.
      {"/media/DJDRIVE2/a.mp3", std::nullopt},
      {"/mnt/DJDRIVE.mp3", std::nullopt},
  };
  for (const auto& [path, top] : cases) EXPECT_EQ(drive_mount_point(path, kTable), top) << path;
  EXPECT_EQ(drive_mount_point("/media/DJDRIVE/a.mp3", {}), std::nullopt);
}

TEST(MountTable, JudgedAsTheDesktopJudgesEachEntry) {
  GList* mounts = g_unix_mounts_get(nullptr);
  const auto table = orvale_app_lib::platform::mount_table();
  ASSERT_EQ(table.size(), g_list_length(mounts));
  std::size_t at = 0;
  for (GList* it = mounts; it; it = it->next, ++at) {
    auto* entry = static_cast<GUnixMountEntry*>(it->data);
    EXPECT_EQ(table[at].mount_point, g_unix_mount_get_mount_path(entry));
    EXPECT_EQ(orvale_app_lib::platform::is_system_mount(table[at]),
              static_cast<bool>(g_unix_mount_is_system_internal(entry)))
        << table[at].mount_point << " " << table[at].fs_type;
  }
  g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
  ASSERT_FALSE(table.empty());
}

}  // namespace
