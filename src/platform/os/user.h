// The user the program runs as, from the password database (the program reads no environment).
#pragma once

#include <string>

namespace platform::os {

struct user_entry {
  std::string name;  // the login name
  std::string home;  // the home folder as the database gives it
};

// False when the database has no entry for the user.
bool current_user(user_entry& out);

}  // namespace platform::os
