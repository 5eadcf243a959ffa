#pragma once
#include "image/dib_core.h"

// Polygons filled with a texture mapped from another picture (the tilted layer thumbnails):
// each vertex carries its texture position in texture pixels, rows are scanned between two
// edge walkers, and each span samples the texture along the row.

struct tex_vertex {
    LONG x, y;  // destination pixel
    float u, v; // texture pixel
};

struct tex_mesh {
    dib* destination; // 24-bit
    const tex_vertex* vertices;
    LONG vertex_count;
    const LONG* indices; // vertices_per_polygon indices per polygon
    LONG index_count;
    LONG vertices_per_polygon;
    const dib* texture; // 24-bit
    bool bilinear;      // else the nearest texture pixel (positions rounded down)
    bool outline;       // the polygon's edges in black afterwards
};

// Whether the mesh can be drawn: destination, vertices, texture and indices present, both
// pictures 24-bit, the counts non-zero, the polygon size positive, at most the index count and
// dividing it, and every index naming a vertex.
int tex_mesh_validate(const tex_mesh& mesh);
// Fills every polygon of the mesh with the texture, in either winding; nothing when the mesh is
// not valid or memory runs out.
void dib_map_textured_quads(const tex_mesh& mesh);
