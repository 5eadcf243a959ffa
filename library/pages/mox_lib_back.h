#pragma once
#include "library/pages/lib_page.h"

class mox_file;

// The background group: stock patterns (sub-library 0, pasted at their own size, centred),
// stock pictures (1..10, stretched over the document, with an optional alpha picture) and the
// user's own pictures (11). A click on a thumbnail applies it to the current layer as one undo
// step; nothing happens without an open document.
class mox_lib_back : public lib_group {
public:
    mox_lib_back(int index, mox_list_class* tab) : lib_group(index, tab) {}
    mox_enum_class* create_panel(int item) override;
};

class mox_lib_back_page : public lib_page {
public:
    mox_lib_back_page(int item, mox_fun_class* group) : lib_page(item, group, 0, item) {}
    void item_released() override;
    // 1 when the current layer was changed.
    virtual int apply_item(int entry) = 0;

protected:
    // The open document and the picture of an entry's file (its name made from the pattern),
    // with the file number: null when there is no document, no such entry or no readable file.
    dib* load_entry(int entry, const char* pattern, mox_file** doc, int* number) const;
    // Stretches the entry's "%03d.jpg" over the current layer, through its "%03da.bmp" when
    // with_alpha and that file exists.
    int paste_picture(int entry, bool with_alpha) const;
};

// Patterns: "Glib\back%d\%03d.bmp", pasted opaque at their own size, centred on the document.
class mox_lib_back_enum0 : public mox_lib_back_page {
public:
    using mox_lib_back_page::mox_lib_back_page;
    int apply_item(int entry) override;
};

// Pictures: "Glib\back%d\%03d.jpg" stretched over the document at the current opacity, through
// "Glib\back%d\%03da.bmp" when it exists.
class mox_lib_back_enum1 : public mox_lib_back_page {
public:
    using mox_lib_back_page::mox_lib_back_page;
    int apply_item(int entry) override;
};

// The user's own pictures "Glib\backme\%03d.jpg", added from any picture file.
class mox_lib_back_enum2 : public mox_lib_back_page {
public:
    using mox_lib_back_page::mox_lib_back_page;
    int apply_item(int entry) override;
    int add_item(HWND owner) override;
};
