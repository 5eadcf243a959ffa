#pragma once
#include "macro_records/macro_record.h"
#include "platform/win_types.h"

#include <cstdio>

class mox_file;

constexpr size_t MACRO_PATH_SIZE = 512;
constexpr size_t MACRO_STATUS_SIZE = 128;

// The player of one record kind as the store holds it. The players (macro/macro_player.h) make
// it and play the store's records through it (macro_play_current); the store only drops it.
class macro_kind_player {
public:
    virtual ~macro_kind_player() = default;
    // Where playing from the position starts: the index that makes the record at the position
    // play whole (a stroke's down record for the pen players).
    virtual int seek(const macro_record* records, int position, int count) = 0;
    // Plays one record into the window (null: nothing is shown); 1 when something was painted.
    virtual int play(HWND window, const macro_record* record) = 0;
};

// The action store of the macro panel: up to MACRO_MAX_RECORDS records with a play position,
// the macro's file name, the display name of the action played last and the player of the
// current record's kind. Everything runs on the UI thread.
//
// The position designates the current record. It stays within 0..count-1 (0 with no records),
// except while a macro plays, when it runs up to count. Every operation that moves it drops the
// current player, so that the next record played starts a fresh player and seeks back to the
// start of an interrupted stroke.
class mox_macro_data {
public:
    mox_macro_data();
    ~mox_macro_data();
    mox_macro_data(const mox_macro_data&) = delete;
    mox_macro_data& operator=(const mox_macro_data&) = delete;

    // False when the record slots could not be allocated (the store is then unusable).
    bool usable() const { return records != nullptr; }

    // Drops the player, empties the name, the status and every record, and clears valid.
    void clear();
    // Empty or null: no name. A name ending in ".mxm" is kept; any other becomes its folder,
    // its base name and ".mxm".
    void set_name(const char* name);
    // The file name, or the language file's untitled name (or "untitled") followed by ".mxm".
    void default_path(char* out, size_t size) const;

    // Reads a macro file of either format. On failure the store keeps the macro it held and
    // last_error() says why; 1 on success (position 0, the name set to the path).
    int load(const char* path);
    // Writes the store through a temporary file renamed over the target; on success the name
    // becomes the path (with ".mxm"). On failure the target and the name are unchanged and
    // last_error() says why. 1 on success.
    int save(const char* path);
    const char* last_error() const { return error_; }

    // Position operations (nothing while the store is not valid). Each is a move of the user's:
    // a later recording starts at the new position.
    void go_home();
    void go_end();
    void set_position(int index);
    // Before recording: discards the record at the position and every one after it, unless the
    // position rests on the last record because recording or a full playback left it there;
    // then every record is kept and the new ones follow them.
    void truncate_at_position();
    // Parks the position on the last record after a full playback.
    void park_at_end();

    // The current player goes; the next record played makes a new one.
    void drop_player();
    // Before playback: the player goes, and the position becomes playback's own (stopped
    // midway, a recording continues after the records played).
    void reset_player();

    // The display name of the action last played: 1 when it is not empty (copied to out when
    // given). set_status: 1 when the text differed (ignoring case) and replaced it.
    int get_status(char* out, size_t size) const;
    int set_status(const char* text);

    // Recording. new_record: the zeroed slot at count with its header filled, or null unless
    // the store is valid, recording and not full; the record is not counted until count_in.
    macro_record* new_record(int kind, int sub_kind);
    // The move record at the position when it has the kind and the same point: its header
    // refreshed and returned (a pen resting at one point keeps one move record); else null.
    macro_record* update_pen_move(int kind, int sub_kind, int32_t x, int32_t y);
    // Counts the record made by new_record in: count + 1, the position on it, player dropped.
    void count_in();
    bool is_recording() const { return valid && recording && usable(); }

    // The document recorders map points through and players paint on (null: none).
    mox_file* document_or_null() const;

    int32_t valid = 0;
    // Set by the macro panel while it records (the recorders store nothing otherwise).
    int32_t recording = 0;
    // The document recorders and players use; null uses the program's document.
    mox_file* document = nullptr;
    char file_name[MACRO_PATH_SIZE] = {};
    int32_t position = 0;
    int32_t count = 0;
    macro_record* records = nullptr; // MACRO_MAX_RECORDS slots
    uint8_t current_kind = 0;
    char status[MACRO_STATUS_SIZE] = {};
    macro_kind_player* player = nullptr;

private:
    const char* error_ = "";
    // The position rests on the last record as the last recording or a full playback left it;
    // false once the user or a playback moves it.
    bool at_recorded_end_ = false;
    void fill_header(macro_record* record) const;
};

// The body readers behind load: the current format's and the older format's. Both fill the
// given slots (MACRO_MAX_RECORDS of them) and the count; null error on success, else the reason.
const char* macro_read_records(FILE* file, macro_record* slots, int32_t* count);
const char* macro_read_old_records(FILE* file, macro_record* slots, int32_t* count);
// Converts one record of the older format (212 bytes) into the current layout; 0 for the kinds
// that have no counterpart and for pens that no longer exist.
int macro_convert_old_record(const uint8_t* old, macro_record* out);
