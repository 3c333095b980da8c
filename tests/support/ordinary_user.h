// Root writes through every permission: a test run as root takes the file-system identity of an
// ordinary user ("nobody") for this object's lifetime, so read-only files and folders stop it as
// they stop the people who run the program. Only the calling thread changes identity.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace test_support {

class as_ordinary_user {
 public:
  as_ordinary_user() : switched_(::geteuid() == 0) {
    if (!switched_) return;
    ::setfsgid(nobody);
    ::setfsuid(nobody);
  }
  ~as_ordinary_user() {
    if (!switched_) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  as_ordinary_user(const as_ordinary_user&) = delete;
  as_ordinary_user& operator=(const as_ordinary_user&) = delete;

 private:
  static constexpr unsigned nobody = 65534;
  bool switched_;
};

}  // namespace test_support
