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
      : folder_(folder), mounted_(mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0) {}
  ~TmpfsMount() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_;
};
