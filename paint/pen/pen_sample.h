#pragma once
#include "paint/pen/pen_pressure.h"
#include "platform/win_types.h"

struct dib;
struct layer_bitmap;
struct rgn;
struct wacom_tablet;
class mox_pen_engine;

// Maps a screen point into the open document (canvas area, then the view's inverse transform);
// false when no document with layers is open. The document installs it; without one every point
// maps to (0, 0).
using pen_document_mapper = bool (*)(int screen_x, int screen_y, int* doc_x, int* doc_y);
void pen_set_document_mapper(pen_document_mapper mapper);
int pen_screen_to_doc_x(int x, int y);
int pen_screen_to_doc_y(int x, int y);

// A pen page's sample of one pointer event: where it is, its pressure (from the tablet, or
// simulated from the pointer's speed for pens that ask for it), whether the eraser end touches
// and the tablet packets that arrived with it.
class mox_pen_wacom {
public:
    // owner: the page's pen engine, whose selected pen decides about simulation; tablet: the
    // tablet record of the environment (attached or not), or null.
    mox_pen_wacom(mox_pen_engine* owner, wacom_tablet* tablet);
    // Also deletes the simulator.
    virtual ~mox_pen_wacom();
    mox_pen_wacom(const mox_pen_wacom&) = delete;
    mox_pen_wacom& operator=(const mox_pen_wacom&) = delete;

    // The sample at a pointer press (screen point): tablet pressure and the eraser end, or
    // the simulator started afresh.
    void press(int x, int y);
    // The sample at a pointer move: the tablet's buffered packets, or a simulated pressure.
    void move(int x, int y);

    // The event point in document coordinates (the raw screen value when not mapping).
    int doc_x() const;
    int doc_y() const;
    // Packet i's point mapped the same way; the event point for i beyond the packets.
    int packet_x(int i) const;
    int packet_y(int i) const;
    float packet_pressure(int i) const;

    // The sample at a release: the point, pressure 1 without pressure, no eraser, no packets.
    void release_at(int px, int py);

    // Called after each segment of a replay with the packet's index (0 for a plain event) and
    // whether the segment painted, so that a page can record what it painted.
    using replay_step = void (*)(void* context, const mox_pen_wacom& sample, int index, int painted);
    // Feeds the last move into the pen engine: one segment, or one per buffered packet (each
    // with its index and the packet count); returns 1 and the union of the changed rectangles
    // when something was painted.
    int replay_move(layer_bitmap* layer, COLORREF colour, float opacity, const dib* pattern, const rgn* selection,
                    RECT* dirty, replay_step step = nullptr, void* context = nullptr);

    mox_pen_engine* owner;
    wacom_tablet* tablet;
    int map_to_document = 1;
    int tablet_attached;
    mox_pen_pressure* simulator;
    int has_pressure = 0;
    int eraser = 0;
    float pressure = 1.0f;
    int x = 0, y = 0;
    int packet_count = 0;

private:
    bool simulates() const;
};
