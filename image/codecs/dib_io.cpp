/*
 * Works out how much of a regular file lies beyond the read position, using fstat and ftell.
 */
#include "image/codecs/dib_io.h"

#include <sys/stat.h>

int64_t dib_file_remaining(FILE* file) {
    if (!file) return -1;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    long pos = std::ftell(file);
    if (pos < 0) return -1;
    return int64_t(st.st_size) - pos > 0 ? int64_t(st.st_size) - pos : 0;
}
