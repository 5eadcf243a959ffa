#pragma once
#include <cstdint>

// What the movie export is asked to write, filled by the export command.
struct movie_options {
    int32_t kind;  // 0 AVI, 1 animated GIF, 2 numbered PNG files; negative: nothing is exported
    int32_t speed; // 0..100 from the options dialog; -1 when not set (PNG files)
    int32_t loop;  // GIF only: the GIF loops when non-zero; -1 when not set
};

constexpr int32_t MOVIE_KIND_AVI = 0;
constexpr int32_t MOVIE_KIND_GIF = 1;
constexpr int32_t MOVIE_KIND_PNG = 2;
