#pragma once
#include <cstdint>

class mox_file;
class app_menu;

// The documents opened or saved last, newest first, offered as five menu commands in a row
// (the shell gives the first one's id). The list itself lives with the application's
// parameters (reached through the document's shell hooks), so it is saved and loaded with
// them; this object keeps it in order, builds the menu labels and opens an entry.
class mox_file_recent {
public:
    explicit mox_file_recent(mox_file* owner) : owner_(owner) {}
    virtual ~mox_file_recent() = default;
    mox_file_recent(const mox_file_recent&) = delete;
    mox_file_recent& operator=(const mox_file_recent&) = delete;

    // Puts the path at the head of the list: an entry with the same path (compared without
    // regard to ASCII case) moves up, otherwise the oldest of five drops out. Paths are kept to
    // 511 bytes, whole characters. Nothing while disabled, for an empty path or without a list.
    void add(const char* path);
    // Rebuilds the five labels: "1.C:...a.mox"-style while short enough, else the file name, the
    // bare name or the language file's long-name text; unused slots show its empty-slot text.
    void build_labels();
    // The menu's entries: item first_id + i shows label i and is enabled exactly while i is
    // below the count.
    void fill_menu(app_menu* menu, int first_id) const;
    // Opens entry slot (below the count) when its file exists; 1 when the document was opened,
    // 0 otherwise (a deleted file, a slot outside the list, no list).
    int open_entry(int slot);

    // What the menu shows: the number of entries in use, and the path and label of slot i
    // (empty outside the list).
    int count() const;
    const char* path(int slot) const;
    const char* label(int slot) const;

    int32_t enabled = 0;

private:
    mox_file* owner_;
};
