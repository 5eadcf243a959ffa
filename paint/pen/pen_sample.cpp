/*
 * Turns one pointer event into a sample and feeds it to the pen engine. press(), move() and
 * release_at() each overwrite the whole sample, taking pressure from the tablet first and from the
 * simulator only when the tablet gives none. replay_move() then paints that state through the
 * coordinate and packet readers, so it belongs after move() and before the next event. Packets are
 * not copied: they are read from the tablet record, which must still hold them during the replay.
 */
#include "paint/pen/pen_sample.h"

#include "adapters/device/mm_device.h"
#include "paint/pen/pen_engine.h"
#include "platform/window/win_window.h"

#include <new>

namespace {
pen_document_mapper g_mapper = nullptr;
// The tablet adapter's reading of a pen that does not press (0.001..1 is its range).
constexpr float pen_lifted_pressure = 0.001f;
} // namespace

void pen_set_document_mapper(pen_document_mapper mapper) { g_mapper = mapper; }

// The mapper works on whole points, so one document coordinate needs both screen coordinates. A
// refused point gives 0, which callers can't tell from a real 0.
int pen_screen_to_doc_x(int x, int y) {
    int dx = 0, dy = 0;
    return g_mapper && g_mapper(x, y, &dx, &dy) ? dx : 0;
}

int pen_screen_to_doc_y(int x, int y) {
    int dx = 0, dy = 0;
    return g_mapper && g_mapper(x, y, &dx, &dy) ? dy : 0;
}

// Whether a tablet is attached is decided here once, from the record's context. If the simulator
// can't be allocated it stays null, simulates() is false, and pens fall back to pressure 1. The
// engine and the record are only borrowed; the destructor frees the simulator alone.
mox_pen_wacom::mox_pen_wacom(mox_pen_engine* engine, wacom_tablet* record)
    : owner(engine), tablet(record), tablet_attached(record && record->context ? 1 : 0),
      simulator(new (std::nothrow) mox_pen_pressure) {}

mox_pen_wacom::~mox_pen_wacom() { delete simulator; }

// Looks at the selected pen on every call, so a change of pen takes effect at the next event.
bool mox_pen_wacom::simulates() const {
    return simulator && owner && owner->pen_row && owner->pen_row->simulated_pressure;
}

void mox_pen_wacom::press(int px, int py) {
    pressure = 1.0f;
    has_pressure = 0;
    eraser = 0;
    x = px, y = py;
    packet_count = 0;
    if (tablet_attached && tablet) {
        has_pressure = WacomTableInfoWhenPress(tablet) == 1 ? 1 : 0;
        // A reading at the lightest pressure is a pen off the surface (the sample left when it
        // was lifted): the press is the mouse's, and its moves bring no pressure either.
        if (has_pressure && tablet->pressure <= pen_lifted_pressure) has_pressure = 0;
        if (has_pressure) {
            eraser = WacomTableIsRubber(tablet);
            pressure = tablet->pressure;
        }
    }
    // Also reached when the tablet reading was rejected as a lifted pen. Straight after the reset
    // compute() returns the starting 0.5; the press point is not sampled, so the first move
    // becomes the simulator's starting point.
    if (!has_pressure && simulates()) {
        simulator->reset();
        pressure = simulator->compute(owner->size_fraction());
        has_pressure = 1;
    }
}

void mox_pen_wacom::move(int px, int py) {
    pressure = 1.0f;
    has_pressure = 0;
    eraser = 0;
    x = px, y = py;
    packet_count = 0;
    if (tablet_attached && tablet) {
        // pressure stays 1 here even with tablet data, because each packet carries its own, read
        // by packet_pressure().
        has_pressure = WacomTableInfoWhenMove(tablet) == 1 ? 1 : 0;
        // The record's buffer holds WACOM_PACKETS packets; a larger count is never read past it.
        if (has_pressure)
            packet_count = tablet->packet_count > static_cast<uint32_t>(WACOM_PACKETS)
                               ? WACOM_PACKETS
                               : static_cast<int>(tablet->packet_count);
    }
    if (!has_pressure && simulates()) {
        // The result can be ignored: for a repeated point sample() clears new_sample, and
        // compute() returns the pressure unchanged.
        simulator->sample(px, py);
        pressure = simulator->compute(owner->size_fraction());
        has_pressure = 1;
    }
}

int mox_pen_wacom::doc_x() const { return map_to_document ? pen_screen_to_doc_x(x, y) : x; }
int mox_pen_wacom::doc_y() const { return map_to_document ? pen_screen_to_doc_y(x, y) : y; }

int mox_pen_wacom::packet_x(int i) const {
    // The index check comes first, so with packet_count 0 any index falls back to the event point
    // without touching the record.
    if (i < 0 || i >= packet_count || !tablet || !tablet->packets) return doc_x();
    const wacom_packet& p = tablet->packets[i];
    return map_to_document ? pen_screen_to_doc_x(p.x, p.y) : p.x;
}

int mox_pen_wacom::packet_y(int i) const {
    if (i < 0 || i >= packet_count || !tablet || !tablet->packets) return doc_y();
    const wacom_packet& p = tablet->packets[i];
    return map_to_document ? pen_screen_to_doc_y(p.x, p.y) : p.y;
}

float mox_pen_wacom::packet_pressure(int i) const {
    if (i < 0 || i >= packet_count || !tablet || !tablet->packets) return pressure;
    return tablet->packets[i].pressure;
}

void mox_pen_wacom::release_at(int px, int py) {
    pressure = 1.0f;
    has_pressure = 0;
    eraser = 0;
    x = px, y = py;
    packet_count = 0;
}

// Three packets give three segments with indices 0, 1, 2 and count 3; an event without packets
// gives one segment with index 0 and count 0. step runs after each segment, painted or not, but
// dirty is filled only after the last step, so a callback finds it still empty.
int mox_pen_wacom::replay_move(layer_bitmap* layer, COLORREF colour, float opacity, const dib* pattern,
                               const rgn* selection, RECT* dirty, replay_step step, void* context) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!owner) return 0;
    RECT all{0, 0, 0, 0};
    int painted = 0;
    if (packet_count < 1) {
        RECT d;
        painted = owner->stroke_segment(has_pressure, layer, static_cast<float>(doc_x()), static_cast<float>(doc_y()),
                                        colour, opacity, pressure, 0, 0, pattern, selection, &d);
        // d has no initial value here, so it is used only when the engine reports that it painted.
        if (painted) all = d;
        if (step) step(context, *this, 0, painted);
    } else {
        for (int i = 0; i < packet_count; ++i) {
            RECT d;
            const int did = owner->stroke_segment(has_pressure, layer, static_cast<float>(packet_x(i)),
                                                  static_cast<float>(packet_y(i)), colour, opacity, packet_pressure(i),
                                                  i, packet_count, pattern, selection, &d);
            if (did) {
                painted = 1;
                rect_union_into(&all, &d);
            }
            if (step) step(context, *this, i, did);
        }
    }
    if (dirty) *dirty = all;
    return painted;
}
