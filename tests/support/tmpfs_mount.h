// A small file system of its own on a folder, for a disk that fills up or refuses writes as
// a real one does (root ignores permission bits, so they cannot stand for it). Mounting
// needs root or CAP_SYS_ADMIN: mounted() says whether it took. Unmounted when it goes.
#pragma once

#include <sys/mount.h>

#include <string>

class TmpfsMount {
 public:
  // options as tmpfs takes them ("size=64k"); flags as mount(2) takes them (MS_RDONLY).
  TmpfsMount(const std::string& folder, const std::string& options, unsigned long flags = 0)
      : folder_(folder),
        options_(options),
        mounted_(mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0) {}
  ~TmpfsMount() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  // Mounted again with these flags, what it holds kept (MS_RDONLY: a disk that turns
  // read-only after an error).
  bool Remount(unsigned long flags) const {
    return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | flags, options_.c_str()) == 0;
  }

 private:
  std::string folder_;
  std::string options_;
  bool mounted_;
};
