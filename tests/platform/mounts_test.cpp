#include "platform/mounts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using orvale_app_lib::platform::drive_place;
using orvale_app_lib::platform::MountEntry;
using orvale_app_lib::platform::path_on_drive;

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
    {"/media/ana/LINUX", "ext4", "/dev/sdf1"},
    // The drive's Music folder bound into the home, and a folder of the
    // system's own disk bound likewise.
    {"/home/dj/Music", "fuseblk", "/dev/loop2", "/Music"},
    {"/home/dj/Srv", "ext4", "/dev/sda2", "/srv/music"},
    {"/mnt/bound", "exfat", "/dev/sdb1", "/Music/House"},
    // Whole drives at the places themselves.
    {"/mnt", "exfat", "/dev/sdg1"},
    {"/media", "hfsplus", "/dev/sdh1"},
    // A drive mounted again over the first one hides it.
    {"/media/ana/DJDRIVE", "exfat", "/dev/sde1"},
    // GVfs's one FUSE mount, a folder in it for each share the file manager opened.
    {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"},
};

TEST(DrivePlace, ThePathFromTheTopOfTheDriveThatHoldsIt) {
  struct Case {
    const char* path;
    std::optional<std::string> mount_point;
    std::string from_top;
  };
  const Case cases[] = {
      {"/media/ana/DJDRIVE/Music/House/a2.mp3", "/media/ana/DJDRIVE", "Music/House/a2.mp3"},
      {"/media/DJDRIVE/Music/House/a2.mp3", "/media/DJDRIVE", "Music/House/a2.mp3"},
      {"/run/media/ana/Ext/Music/a.mp3", "/run/media/ana/Ext", "Music/a.mp3"},
      {"/mnt/DJDRIVE/Music/a.mp3", "/mnt/DJDRIVE", "Music/a.mp3"},
      {"/mnt/share/Music/a.mp3", "/mnt/share", "Music/a.mp3"},
      {"/mnt/nfs/a.mp3", "/mnt/nfs", "a.mp3"},
      {"/home/ana/nas/Music/a.mp3", "/home/ana/nas", "Music/a.mp3"},
      {"/media/ana/LINUX/Music/a.mp3", "/media/ana/LINUX", "Music/a.mp3"},
      {"/media/DJDRIVE", "/media/DJDRIVE", ""},
      // Each GVfs share's folder is that share's top.
      {"/run/user/1000/gvfs/smb-share:server=nas,share=music/Music/House/a.mp3",
       "/run/user/1000/gvfs/smb-share:server=nas,share=music", "Music/House/a.mp3"},
      {"/run/user/1000/gvfs/sftp:host=nas/a.mp3", "/run/user/1000/gvfs/sftp:host=nas", "a.mp3"},
      {"/run/user/1000/gvfs/smb-share:server=nas,share=music",
       "/run/user/1000/gvfs/smb-share:server=nas,share=music", ""},
      // A bound folder of a drive is named from the drive's top.
      {"/home/dj/Music/House/a1.mp3", "/home/dj/Music", "Music/House/a1.mp3"},
      {"/home/dj/Music", "/home/dj/Music", "Music"},
      {"/mnt/bound/a.mp3", "/mnt/bound", "Music/House/a.mp3"},
      // A drive mounted at /mnt or /media itself.
      {"/mnt/Music/House/a1.mp3", "/mnt", "Music/House/a1.mp3"},
      {"/media/Music/a.mp3", "/media", "Music/a.mp3"},
      {"/mnt/DJDRIVE.mp3", "/mnt", "DJDRIVE.mp3"},
      // The system's own file systems.
      {"/home/ana/Music/a.mp3", std::nullopt, ""},
      {"/home/dj/Srv/a.mp3", std::nullopt, ""},
      {"/opt/Music/a.mp3", std::nullopt, ""},
      {"/", std::nullopt, ""},
      {"/proc/self/mountinfo", std::nullopt, ""},
      {"/sys/kernel/a.mp3", std::nullopt, ""},
      {"/dev/shm/a.mp3", std::nullopt, ""},
      {"/run/lock/a.mp3", std::nullopt, ""},
      {"/run/user/1000/a.mp3", std::nullopt, ""},
      {"/run/user/1000/gvfs", std::nullopt, ""},
      {"/boot/a.mp3", std::nullopt, ""},
      {"/tmp/Music/a.mp3", std::nullopt, ""},
      // A name that begins like a mount point lies on the mount above it.
      {"/home/dj/Musica/a.mp3", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto place = drive_place(c.path, kTable);
    ASSERT_EQ(place.has_value(), c.mount_point.has_value());
    if (!place) continue;
    EXPECT_EQ(place->mount.mount_point, *c.mount_point);
    EXPECT_EQ(place->from_top, c.from_top);
  }
  EXPECT_EQ(drive_place("/media/DJDRIVE/a.mp3", {}), std::nullopt);
  EXPECT_EQ(drive_place("/media/ana/DJDRIVE/a.mp3", kTable)->mount.device, "/dev/sde1");
}

TEST(DrivePlace, SystemMountsWhateverTheirPlace) {
  const MountEntry system[] = {
      {"/", "exfat", "/dev/sda1"},   {"/media/x", "tmpfs", "tmpfs"},
      {"/mnt/p", "proc", "proc"},    {"/media/pts", "devpts", "devpts"},
      {"/mnt/o", "overlay", "none"}, {"/media/y", "ext4", "/dev/sda1", "/srv"},
      {"/mnt", "ext4", "/dev/sdb1"}, {"/srv", "btrfs", "/dev/sdc1"},
  };
  for (const MountEntry& mount : system)
    EXPECT_TRUE(orvale_app_lib::platform::is_system_mount(mount))
        << mount.mount_point << " " << mount.fs_type;
}

TEST(PathOnDrive, ThroughTheMountThatShowsThatPartOfTheDrive) {
  const MountEntry bound = {"/home/dj/Music", "exfat", "/dev/sdb1", "/Music"};
  const std::vector<MountEntry> with_whole = {
      {"/", "ext4", "/dev/sda2"},
      {"/media/old", "exfat", "/dev/sdb1"},
      {"/media/old", "exfat", "/dev/sdz1"},
      {"/media/dj/DJDRIVE", "exfat", "/dev/sdb1"},
      bound,
  };
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Music/House/a.mp3", "/home/dj/Music/House/a.mp3"},
      {"Music", "/home/dj/Music"},
      {"Sets/b.mp3", "/media/dj/DJDRIVE/Sets/b.mp3"},
      {"Musical/c.mp3", "/media/dj/DJDRIVE/Musical/c.mp3"},
  };
  for (const auto& [from_top, path] : cases)
    EXPECT_EQ(path_on_drive(bound, from_top, with_whole), path) << from_top;
  // Only the bound folder is mounted: the rest of the drive is nowhere.
  const std::vector<MountEntry> alone = {{"/", "ext4", "/dev/sda2"}, bound};
  EXPECT_EQ(path_on_drive(bound, "Sets/b.mp3", alone), std::nullopt);
  EXPECT_EQ(path_on_drive(bound, "Music/a.mp3", alone), "/home/dj/Music/a.mp3");

  // The same file through a mount of the whole drive.
  const orvale_app_lib::platform::DrivePlace place{bound, "Music/House/a.mp3"};
  EXPECT_EQ(orvale_app_lib::platform::path_on_whole_drive(place, with_whole),
            "/media/dj/DJDRIVE/Music/House/a.mp3");
  EXPECT_EQ(orvale_app_lib::platform::path_on_whole_drive(place, alone), std::nullopt);
  // Seen through the whole drive already: the path it has is the one.
  const orvale_app_lib::platform::DrivePlace whole{with_whole[3], "Music/House/a.mp3"};
  EXPECT_EQ(orvale_app_lib::platform::path_on_whole_drive(whole, with_whole), std::nullopt);
}

// The mount table as the kernel lists it: each entry's mount point and the
// folder of its file system that is mounted there.
std::vector<std::pair<std::string, std::string>> kernel_table() {
  const auto unescaped = [](const std::string& field) {
    std::string out;
    for (std::size_t at = 0; at < field.size(); ++at) {
      if (field[at] == '\\' && at + 3 < field.size()) {
        out.push_back(static_cast<char>(std::stoi(field.substr(at + 1, 3), nullptr, 8)));
        at += 3;
      } else {
        out.push_back(field[at]);
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> table;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point;
    fields >> id >> parent >> device >> root >> mount_point;
    table.emplace_back(unescaped(mount_point), unescaped(root));
  }
  return table;
}

TEST(MountTable, ReadsEachMountWithTheFolderItShows) {
  const auto table = orvale_app_lib::platform::mount_table();
  const auto kernel = kernel_table();
  ASSERT_FALSE(table.empty());
  ASSERT_EQ(table.size(), kernel.size());
  for (std::size_t at = 0; at < table.size(); ++at) {
    EXPECT_EQ(table[at].mount_point, kernel[at].first);
    EXPECT_EQ(table[at].root, kernel[at].second) << table[at].mount_point;
  }
}

}  // namespace
