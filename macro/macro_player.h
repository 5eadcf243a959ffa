#pragma once
#include "macro_records/macro_record.h"
#include "macro_records/mox_macro_data.h"
#include "platform/win_types.h"

class mox_file;
struct layer_bitmap;
struct rgn;

// A player re-executes recorded actions of one kind on the current layer of the store's
// document, one record at a time, with the colours and opacity of each record's header. It
// keeps what consecutive records of its kind share (a pen engine, a clone brush, a texture, a
// palette), so that a stroke of hundreds of point records is played by one engine. The store
// owns at most one player and replaces it whenever the kind of the record to play changes.
//
// Records come from files: every player checks the fields it uses (counts within the record's
// arrays, indices within their tables, sizes finite and within the engines' limits) and plays
// what it validly can.
class mox_macro_one : public macro_kind_player {
public:
    explicit mox_macro_one(mox_macro_data* owner);
    ~mox_macro_one() override;
    mox_macro_one(const mox_macro_one&) = delete;
    mox_macro_one& operator=(const mox_macro_one&) = delete;

    // Where playing from the position starts: the stroke's down record for the pen players.
    int seek(const macro_record* records, int position, int count) final;
    // Remembers the record, shows its name as the store's status and executes it.
    int play(HWND window, const macro_record* record) final;
    virtual const char* kind_name() const;
    // The index playing must start from so that the record at the position plays whole.
    virtual int stroke_start(const macro_record* records, int position, int count);
    // Executes one record; 1 when it painted.
    virtual int execute(HWND window, const macro_record* record);

    // The status text: the pen's name for pen points, else the kind's name.
    void update_status(const macro_record* record);

    // A recorded point moved by half the difference between the current and the recorded
    // picture size, so that the action lands centred on a picture of another size.
    LONG shift_x(const macro_record* record, LONG x) const;
    LONG shift_y(const macro_record* record, LONG y) const;
    // Whether a stroke point lies near enough to the current layer to be played: within the
    // layer grown on every side by its larger side (at least 1024 pixels). A stroke that
    // reaches farther walks its dabs through nothing but costs as much as one across the
    // picture, so a file could stall playback with such points.
    bool near_layer(LONG x, LONG y) const;

    mox_macro_data* store;
    const macro_record* record = nullptr;
    int32_t reserved = 0;

protected:
    // The document with layers the store plays on (null: none), its current layer and selection.
    mox_file* document() const;
    layer_bitmap* current_layer() const;
    const rgn* selection() const;
    // Marks what changed and invalidates it in the window (nothing without a window). A null
    // rectangle stands for the whole current layer.
    void show_result(HWND window, const RECT* dirty) const;
};

// The player of a record kind: the base player (which plays nothing) for kinds without one;
// null without memory.
mox_macro_one* macro_player_create(int kind, mox_macro_data* store);

// Plays the record at the store's position on its document, with the player of the record's
// kind (a new one, which first seeks to the start of the stroke, when the kind changed); the
// window (or null) is where results are shown. 1 when something was painted.
int macro_play_current(mox_macro_data* store, HWND window);
