#pragma once
#include <cstddef>

// Where the pens find their data files (brush pack and brush files, paper textures, tip sets,
// pen-type lists and icons): short resource names ("Gpenpat\mp", "Gtex\file\tex4.bmp") turned
// into paths. The shell installs a resolver over its install and stock trees at start-up; tools
// and tests install one over the tree they use. Without one, no pen data is found.
constexpr size_t PEN_PATH_SIZE = 512;
using pen_resource_resolver = void (*)(char* out, const char* short_name);

void pen_set_resource_resolver(pen_resource_resolver resolver);
// The path of a short name into out (PEN_PATH_SIZE bytes); empty without a resolver.
void pen_resource_path(char* out, const char* short_name);
