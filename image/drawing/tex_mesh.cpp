/*
 * Fills polygons with a texture by scanning them row by row. Each polygon's vertices are gathered
 * through the index list into one scratch array, and two walkers leave its topmost vertex in
 * opposite directions and go down in step. The row between them is filled with texture samples
 * interpolated from one side to the other. The job counts the rows filled; if the count is still 0
 * after a scan, the walkers were taken for the wrong sides and the polygon is scanned again with
 * them swapped.
 */
#include "image/drawing/tex_mesh.h"

#include "image/dib_geometry.h"
#include "image/drawing/dib_draw.h"

#include <algorithm>
#include <cmath>

namespace {

// Polygons reaching further than this from the picture are not drawn: walking their rows
// would take forever and nothing of them could show.
constexpr LONG max_coordinate = 1 << 20;

struct tex_poly_job {
    dib* destination;
    const tex_vertex* v;
    LONG n;
    const dib* texture;
    bool bilinear, outline;
    LONG clip_width, clip_height;
    LONG texture_width, texture_height;
    // Rows filled so far; 0 after the first scan makes dib_map_textured_quads try the other
    // winding.
    LONG spans;
    // Index of the lowest vertex. It has to be set before a walker is, because tex_edge_setup
    // stops there.
    LONG bottom;
};

// Walks one edge row by row: x by whole pixels with an error term, u and v linearly.
struct tex_edge_walker {
    int direction; // +1 forwards through the vertex list, -1 backwards
    LONG vertex;   // where the current edge ends
    LONG x;
    float u, v, du, dv;
    LONG step, extra, error, error_step, dy, rows_left;
};

bool tex_poly_init(tex_poly_job& job, dib* destination, const tex_vertex* v, LONG n, const dib* texture, bool bilinear,
                   bool outline) {
    if (n < 3) return false;
    job = tex_poly_job{destination,
                       v,
                       n,
                       texture,
                       bilinear,
                       outline,
                       dib_width(destination),
                       dib_height(destination),
                       dib_width(texture),
                       dib_height(texture),
                       0,
                       0};
    return true;
}

// Sets the walker on the next edge from vertex a that has height; false when the walker has
// reached the bottom vertex, or only flat edges lead there.
bool tex_edge_setup(const tex_poly_job& job, tex_edge_walker& w, LONG a) {
    // Level and rising edges are passed over; the limit of n tries ends the search even if it
    // never meets the bottom vertex.
    for (LONG guard = 0; guard < job.n; ++guard) {
        if (a == job.bottom) return false;
        // The second % n takes a backward step from vertex 0 round to the last one: with n = 4, -1
        // becomes 3.
        const LONG c = ((a + w.direction) % job.n + job.n) % job.n;
        const LONG dy = job.v[c].y - job.v[a].y;
        if (dy <= 0) {
            if (c == job.bottom) return false;
            a = c;
            continue;
        }
        const LONG dx = job.v[c].x - job.v[a].x;
        w.vertex = c;
        w.x = job.v[a].x;
        w.u = job.v[a].u;
        w.v = job.v[a].v;
        w.du = (job.v[c].u - job.v[a].u) / float(dy);
        w.dv = (job.v[c].v - job.v[a].v) / float(dy);
        w.step = dx / dy;
        w.extra = dx < 0 ? -1 : 1;
        // The two start values make x the exact position rounded up for either slope: over 2 rows,
        // dx = 3 moves the next row by 2 (from 1.5) and dx = -3 by -1 (from -1.5).
        w.error = dx < 0 ? 1 - dy : 0;
        w.error_step = (dx < 0 ? -dx : dx) % dy;
        w.dy = dy;
        w.rows_left = dy;
        return true;
    }
    return false;
}

bool tex_edge_advance(const tex_poly_job& job, tex_edge_walker& w) {
    // The next edge reloads x, u and v from its vertex, so rounding errors do not carry over. An
    // edge covers its top row but not its end row, so the polygon's lowest row is not filled.
    if (--w.rows_left <= 0) return tex_edge_setup(job, w, w.vertex);
    w.x += w.step;
    w.error += w.error_step;
    if (w.error > 0) {
        w.x += w.extra;
        w.error -= w.dy;
    }
    w.u += w.du;
    w.v += w.dv;
    return true;
}

void tex_span_draw(tex_poly_job& job, LONG y, const tex_edge_walker& left, const tex_edge_walker& right) {
    const LONG xl = left.x, xr = right.x;
    if (xr < 0 || xr > job.clip_width - 1 || xr - xl < 1) return;
    ++job.spans;
    const float du = (right.u - left.u) / float(xr - xl), dv = (right.v - left.v) / float(xr - xl);
    // Sampling starts half a step in: u from 0 to 4 over 4 pixels gives 0.5, 1.5 and so on up to
    // 4.5 at xr. That is past the right end, hence the clamping to the texture below.
    float u = left.u + du / 2, v = left.v + dv / 2;
    LONG x = xl;
    if (xl < 0) {
        u += du * float(-xl);
        v += dv * float(-xl);
        x = 0;
    }
    const float max_u = float(job.texture_width - 1), max_v = float(job.texture_height - 1);
    for (; x <= xr; ++x, u += du, v += dv) {
        float su = std::clamp(u, 0.0f, max_u), sv = std::clamp(v, 0.0f, max_v);
        if (!job.bilinear) {
            su = std::floor(su);
            sv = std::floor(sv);
        }
        dib_sample_bilinear_to(job.destination, 3, su, sv, x, y, job.texture);
    }
}

void tex_poly_outline(const tex_poly_job& job) {
    for (LONG i = 0; i < job.n; ++i) {
        const tex_vertex &a = job.v[i], &b = job.v[(i + 1) % job.n];
        dib_draw_line(job.destination, a.x, a.y, b.x, b.y, 0x000000, 1.0f, false);
    }
}

// Scans the polygon top to bottom; the winding picks which walker is the left one.
void tex_poly_scan(tex_poly_job& job, bool winding) {
    LONG top = 0, bottom = 0;
    for (LONG i = 1; i < job.n; ++i) {
        if (job.v[i].y < job.v[top].y) top = i;
        if (job.v[i].y > job.v[bottom].y) bottom = i;
    }
    if (job.v[top].y >= job.v[bottom].y) return;
    job.bottom = bottom;
    tex_edge_walker forwards{}, backwards{};
    forwards.direction = 1;
    backwards.direction = -1;
    if (!tex_edge_setup(job, forwards, top) || !tex_edge_setup(job, backwards, top)) return;
    tex_edge_walker& left = winding ? forwards : backwards;
    tex_edge_walker& right = winding ? backwards : forwards;
    for (LONG y = job.v[top].y; y < job.clip_height; ++y) {
        // Rows above the picture are walked but not drawn, so that both walkers reach row 0 with
        // the right x, u and v.
        if (y >= 0) tex_span_draw(job, y, left, right);
        if (!tex_edge_advance(job, left) || !tex_edge_advance(job, right)) {
            if (job.outline) tex_poly_outline(job);
            return;
        }
    }
}

} // namespace

int tex_mesh_validate(const tex_mesh& mesh) {
    if (!mesh.destination || !mesh.vertices || !mesh.texture || !mesh.indices) return 0;
    if (!dib_is_24bit(mesh.destination) || !dib_is_24bit(mesh.texture)) return 0;
    if (mesh.vertex_count <= 0 || mesh.index_count <= 0 || mesh.vertices_per_polygon <= 0) return 0;
    if (mesh.vertices_per_polygon > mesh.index_count || mesh.index_count % mesh.vertices_per_polygon != 0) return 0;
    for (LONG i = 0; i < mesh.index_count; ++i)
        if (mesh.indices[i] < 0 || mesh.indices[i] >= mesh.vertex_count) return 0;
    return 1;
}

void dib_map_textured_quads(const tex_mesh& mesh) {
    if (!tex_mesh_validate(mesh)) return;
    const LONG n = mesh.vertices_per_polygon;
    auto* scratch = static_cast<tex_vertex*>(mem_alloc_counted(size_t(n) * sizeof(tex_vertex)));
    if (!scratch) return;
    for (LONG first = 0; first < mesh.index_count; first += n) {
        bool reachable = true;
        for (LONG k = 0; k < n; ++k) {
            // The copy puts the polygon's vertices side by side, since the walkers step through
            // them by neighbouring index.
            scratch[k] = mesh.vertices[mesh.indices[first + k]];
            reachable = reachable && std::abs(scratch[k].x) <= max_coordinate &&
                        std::abs(scratch[k].y) <= max_coordinate;
        }
        tex_poly_job job;
        if (!reachable || !tex_poly_init(job, mesh.destination, scratch, n, mesh.texture, mesh.bilinear, mesh.outline))
            continue;
        tex_poly_scan(job, true);
        if (job.spans == 0) tex_poly_scan(job, false); // the other winding
    }
    mem_free_counted(scratch);
}
