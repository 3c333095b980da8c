// The lines of a log that say something did not load, start or run.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace main_test {

inline std::vector<std::string> complaints(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (const char* mark :
         {"Failed", "failed", "ends early", "Could not", " line ", "rror", "annot", "Refresh"}) {
      if (line.find(mark) != std::string::npos) {
        found.push_back(line);
        break;
      }
    }
  }
  return found;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

}  // namespace main_test
