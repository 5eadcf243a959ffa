#pragma once
#include "platform/gdi/gdi_objects.h"

#include <cstddef>

// Choosing an installed font face from candidates.

// 1 when a face of that name (at most 127 characters, compared ignoring case, same length) is
// among the installed families; its LOGFONTA is copied out. The out record is zeroed first;
// a null or empty name gives 0.
int find_font_face(const char* face_name, LOGFONTA* out);

// Splits the comma list into at most ten names and takes the first installed one: 1 with its
// LOGFONTA and, when asked, its name (at most face_size - 1 bytes). 0 when none is installed
// (the record stays zeroed, so a font made from it gets the default face).
int find_first_font_face(LOGFONTA* out, const char* comma_list, char* face_out, size_t face_size);
