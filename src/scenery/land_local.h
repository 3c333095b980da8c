// Helpers the land's object-list files share: the entry line format and the scenery's paths.
#pragma once

#include <string>

// One list line "%s\t%f\t%f\t%f\t%f\t%f\t%f\t%f" and its newline.
std::string format_entry(const char* name, double x, double z, float y, float a, float b, float c,
                         float d);
// "scenery\<scenery>\<name>".
std::string scenery_file(const std::string& name);
