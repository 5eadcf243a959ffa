#pragma once
#include <cstdint>

// Which numbered files of a folder exist: the pages of the stock and user libraries list the
// numbers 0 to maximum - 1 whose file "<folder>\<prefix><number><suffix>" is there, and show
// them a page at a time.
class g_common_index {
public:
    static constexpr int capacity = 1000;
    static constexpr int text_size = 512;

    g_common_index();
    virtual ~g_common_index();
    g_common_index(const g_common_index&) = delete;
    g_common_index& operator=(const g_common_index&) = delete;

    // Stores the arguments and scans the numbers 0 to maximum - 1 (at most capacity; a page
    // size below 1 counts as 1). With base_flag the names are looked for in the user's tree
    // only, otherwise in the user's tree first and the stock tree where missing. width_code
    // writes the number plainly (0), with at least 1, 2 or 3 digits (1 to 3, zero-padded).
    // Afterwards current is the start of the page that holds the given current entry.
    void build(int start, int entries_per_page, int maximum_number, const char* folder_name, const char* prefix_text,
               const char* suffix_text, int digits_code, int base);
    // The name of number i (a short resource name); "" for an unknown width code or a name
    // that does not fit in size bytes.
    void name_of(int number, char* out, int size) const;

    int32_t current = 0;
    int32_t count = 0;
    int32_t maximum = 0;
    int32_t found[capacity] = {};
    int32_t page_size = 0;
    char folder[text_size] = {};
    char prefix[text_size] = {};
    char suffix[text_size] = {};
    int32_t width_code = 0;
    int32_t base_flag = 0;

private:
    void clear();
};
