#pragma once
// The layered document of m_file as callers of MyPsd_Load and PsdGetContext see it: plain records
// with fixed-width fields; the document owns every buffer it points to. Pictures are top-down rows
// of 4-byte R, G, B, A pixels without padding; colours are 0xAARRGGBB.

#include <cstdint>
#include <cstdio>

// Colour modes and the reader's open modes.
enum psd_colour_mode : uint32_t {
    PSD_MODE_BITMAP = 0,
    PSD_MODE_GRAYSCALE = 1,
    PSD_MODE_INDEXED = 2,
    PSD_MODE_RGB = 3,
    PSD_MODE_DUOTONE = 8,
};

enum psd_open_mode : int32_t {
    PSD_OPEN_ALL = 0,       // every section, every layer decoded, merged image
    PSD_OPEN_HEADER = 1,    // the header only
    PSD_OPEN_LAYERS = 2,    // as 0 without thumbnails, and without the merged image when there are layers
    PSD_OPEN_ALPHA = 3,     // alpha channel resources and the merged image
    PSD_OPEN_THUMBNAIL = 4, // thumbnail resources only
    PSD_OPEN_EXIF = 5,      // EXIF resources only
};

// Blend modes, from the layer records' keys.
enum psd_blend_mode : int32_t {
    PSD_BLEND_NORMAL = 0,
    PSD_BLEND_DISSOLVE,
    PSD_BLEND_DARKEN,
    PSD_BLEND_MULTIPLY,
    PSD_BLEND_COLOUR_BURN,
    PSD_BLEND_LINEAR_BURN,
    PSD_BLEND_LIGHTEN,
    PSD_BLEND_SCREEN,
    PSD_BLEND_COLOUR_DODGE,
    PSD_BLEND_LINEAR_DODGE,
    PSD_BLEND_OVERLAY,
    PSD_BLEND_SOFT_LIGHT,
    PSD_BLEND_HARD_LIGHT,
    PSD_BLEND_VIVID_LIGHT,
    PSD_BLEND_LINEAR_LIGHT,
    PSD_BLEND_PIN_LIGHT,
    PSD_BLEND_HARD_MIX,
    PSD_BLEND_DIFFERENCE,
    PSD_BLEND_EXCLUSION,
    PSD_BLEND_HUE,
    PSD_BLEND_SATURATION,
    PSD_BLEND_COLOUR,
    PSD_BLEND_LUMINOSITY,
    PSD_BLEND_PASS_THROUGH,
};

// Layer kinds.
enum psd_layer_kind : int32_t {
    PSD_LAYER_PIXELS = 0,
    PSD_LAYER_DIVIDER = 1,
    PSD_LAYER_FOLDER = 2,
    PSD_LAYER_SOLID_FILL = 3,
    PSD_LAYER_GRADIENT_FILL = 4,
    PSD_LAYER_LEVELS = 6,
    PSD_LAYER_CURVES = 7,
    PSD_LAYER_BRIGHTNESS = 8,
    PSD_LAYER_COLOUR_BALANCE = 9,
    PSD_LAYER_HUE_SATURATION = 10,
    PSD_LAYER_SELECTIVE_COLOUR = 11,
    PSD_LAYER_THRESHOLD = 12,
    PSD_LAYER_INVERT = 13,
    PSD_LAYER_POSTERIZE = 14,
    PSD_LAYER_CHANNEL_MIXER = 15,
    PSD_LAYER_GRADIENT_MAP = 16,
    PSD_LAYER_PHOTO_FILTER = 17,
    PSD_LAYER_PATTERN_FILL = 19,
};

// Kinds of the info items a layer carries (its adjustment, fill, type and effects records).
enum psd_item_kind : int32_t {
    PSD_ITEM_LEVELS = 1,
    PSD_ITEM_CURVES,
    PSD_ITEM_BRIGHTNESS,
    PSD_ITEM_COLOUR_BALANCE,
    PSD_ITEM_HUE_SATURATION,
    PSD_ITEM_SELECTIVE_COLOUR,
    PSD_ITEM_THRESHOLD,
    PSD_ITEM_INVERT,
    PSD_ITEM_POSTERIZE,
    PSD_ITEM_CHANNEL_MIXER,
    PSD_ITEM_GRADIENT_MAP,
    PSD_ITEM_PHOTO_FILTER,
    PSD_ITEM_TYPE_TOOL,
    PSD_ITEM_EFFECTS_OLD = 15,
    PSD_ITEM_EFFECTS = 16,
    PSD_ITEM_SOLID_FILL = 17,
    PSD_ITEM_GRADIENT_FILL = 18,
    PSD_ITEM_PATTERN_FILL = 19,
};

constexpr int psd_max_info_items = 20;

struct psd_channel_info {
    int16_t id;     // 0, 1, 2 colour channels, -1 transparency, -2 layer mask
    int32_t length; // data length in the file, the 2-byte compression included
    uint8_t blending_restricted;
    uint16_t compression; // 0 raw, 1 PackBits, 2 ZIP, 3 ZIP with prediction
};

struct psd_layer {
    int32_t kind;
    // The rectangle as the file gives it, which may reach far past the canvas; width, height and
    // pixel_count stop at INT32_MAX where the true value is larger.
    int32_t top, left, bottom, right, width, height;

    int16_t channel_count;
    int32_t pixel_count;
    psd_channel_info* channels;

    int32_t blend_mode;
    uint8_t opacity;
    uint8_t clipping; // 0 base, 1 non-base
    uint8_t transparency_protected, hidden, obsolete, pixel_data_irrelevant;

    int32_t mask_top, mask_left, mask_bottom, mask_right, mask_width, mask_height; // likewise
    uint8_t mask_default_colour;
    uint8_t mask_position_relative, mask_disabled, mask_invert;
    // The mask's part on the canvas, one byte a pixel (its box is mask_plane_left... below), in a
    // document from MyPsd_Load; the other exports never read masks.
    uint8_t* mask_plane;

    int16_t composite_ranges[4]; // source low, source high, destination low, destination high
    int32_t range_count;
    int16_t* ranges[4];

    char name[256];

    int32_t extra_length, mask_length, ranges_length;
    int32_t written_size;

    uint8_t* pixels;   // working RGBA of the pixel box below
    uint8_t* pristine; // RGBA as decoded or added, of the same box
    // The part of the layer its pixels hold, in canvas coordinates: the whole layer, except that
    // a layer read from a file keeps only what lies on the canvas (nothing when it lies wholly
    // outside).
    int32_t pixels_left, pixels_top, pixels_width, pixels_height;

    int32_t info_count;
    int32_t info_kinds[psd_max_info_items];
    void* info_items[psd_max_info_items];

    uint8_t adjustment;
    uint8_t fill_opacity;

    int32_t unicode_name_length;
    uint16_t* unicode_name; // UTF-16 units as stored (big-endian)

    int32_t name_source, layer_id, layer_version;
    uint8_t blend_clipped, blend_interior, knockout;
    uint8_t protect_transparency, protect_composite, protect_position;
    uint32_t sheet_colour;
    int32_t reference_x, reference_y;
    uint8_t transparency_shapes, mask_hides_effects, vector_mask_hides_effects;
    int32_t section_type;
    int32_t section_blend_mode;
    psd_layer* folder; // the folder record that holds this layer, or null

    // Where the mask plane lies in canvas coordinates (after the fields above, whose places
    // callers of the exports may rely on).
    int32_t mask_plane_left, mask_plane_top, mask_plane_width, mask_plane_height;
};

// Image resources.
struct psd_alpha_channel {
    char name[256];
    int32_t unicode_length;
    uint16_t* unicode_name;
    int32_t identifier;
    uint8_t* plane; // width x height bytes from the merged image, when it holds this channel
};

struct psd_thumbnail {
    uint8_t present;
    int32_t format, width, height, width_bytes, total_size, compressed_size;
    int16_t bits_per_pixel, planes;
    uint32_t* pixels; // width x height values 0xFFRRGGBB
};

struct psd_version_info {
    uint8_t present;
    int32_t version;
    uint8_t has_real_merged_data;
    int32_t writer_length;
    uint16_t* writer;
    int32_t reader_length;
    uint16_t* reader;
    uint32_t file_version;
};

struct psd_colour_sampler {
    int32_t x, y, colour_space;
};

struct psd_slice {
    int32_t id, group_id, origin, layer_id, type, left, top, right, bottom;
    uint8_t cell_text_is_html;
    int32_t horizontal_alignment, vertical_alignment;
    uint32_t colour;
};

struct psd_url {
    int32_t value, id, length;
    uint16_t* units;
};

struct psd_resources {
    char caption[256];

    uint8_t resolution_present;
    float horizontal_resolution;
    int16_t horizontal_unit, width_unit;
    float vertical_resolution;
    int16_t vertical_unit, height_unit;

    uint8_t display_present;
    uint32_t display_colour;
    int16_t display_opacity;
    uint8_t display_kind;

    uint8_t alpha_names_present;
    int16_t alpha_count;
    uint16_t header_channels;
    psd_alpha_channel* alpha;

    uint8_t target_layer_present;
    int16_t target_layer;

    uint8_t groups_present;
    int32_t group_count;
    int16_t* group_ids;

    psd_thumbnail thumbnail;
    psd_version_info version;

    uint8_t ownership;
    int32_t global_angle, global_altitude;
    uint8_t effects_visible;
    uint8_t indexed_count_present;
    int16_t indexed_count;
    uint8_t transparent_index_present;
    int16_t transparent_index;

    uint8_t border_present;
    float border_width;
    int32_t border_unit;

    uint8_t print_flags_present;
    uint8_t print_flags[9];

    uint8_t grid_present;
    int32_t grid_horizontal, grid_vertical;
    int32_t guide_count;
    int32_t* guide_locations;
    uint8_t* guide_directions;

    uint8_t samplers_present;
    int32_t sampler_count;
    psd_colour_sampler* samplers;

    uint8_t slices_present;
    int32_t slices_top, slices_left, slices_bottom, slices_right;
    int32_t slice_count;
    psd_slice* slices;

    uint8_t urls_present;
    int32_t url_count;
    psd_url* urls;

    uint8_t exif_present;
    uint8_t* exif;
    int32_t exif_length;
    uint8_t xmp_present;
    uint8_t* xmp;
    int32_t xmp_length;

    uint8_t print_scale_present;
    int32_t print_scale_style;
    float print_scale_x, print_scale_y, print_scale;
    uint8_t aspect_present;
    double pixel_aspect_ratio;

    uint8_t print_info_present;
    uint8_t centre_crop_marks;
    int32_t bleed_width;
    int16_t bleed_scale;

    // Ids of every resource block met, in file order (the first 64), for tools that list them.
    int32_t seen_count;
    int16_t seen_ids[64];
};

struct psd_knot {
    uint8_t linked;
    float preceding_v, preceding_h, anchor_v, anchor_h, leaving_v, leaving_h;
};

struct psd_subpath {
    uint8_t closed;
    int32_t knot_count; // as declared
    int32_t knots_read;
    psd_knot* knots;
};

struct psd_path {
    int16_t id;
    int32_t subpath_count;
    int32_t subpath_capacity;
    psd_subpath* subpaths;
    float clip_top, clip_left, clip_bottom, clip_right, clip_resolution;
    int16_t fill_rule;
};

struct psd_pattern {
    int32_t mode;
    int16_t height, width;
    int32_t name_length;
    uint16_t* name;
    char identifier[256];
    uint32_t array_version;
    int16_t top, left, bottom, right;
    int32_t channels_decoded;
    uint8_t* pixels; // width x height RGBA
};

struct psd_document {
    char* path; // own copy of the path the document was read from or is written to
    FILE* file; // open while reading; documents made for writing hold no stream

    uint8_t* read_buffer;
    int32_t buffer_valid, buffer_pos;
    int64_t file_size, consumed;
    int64_t read_limit; // no read goes past this position (the end of the block being read)
    uint8_t short_read; // a read came back short since the flag was last cleared

    int32_t state, open_mode;

    int32_t width, height;
    uint16_t channels;
    uint16_t depth;
    uint32_t mode;

    int32_t colour_count;
    uint32_t* colour_table;

    int32_t resources_length;
    psd_resources res;

    int32_t layer_section_length, layer_info_length, global_mask_length;

    int32_t layer_count;
    psd_layer* layers;              // bottom first
    uint8_t merged_alpha_in_layers; // the layer count was negative

    uint32_t global_mask_colour;
    int16_t global_mask_opacity;
    uint8_t global_mask_kind;

    int32_t pattern_capacity, pattern_count;
    psd_pattern* patterns;
    int32_t path_capacity, path_count;
    psd_path* paths;

    uint16_t merged_compression;
    int32_t merged_size;
    uint8_t* merged; // width x height RGBA; null for a layered file whose merged image is cut short

    // Scratch space of the reader; a document made for writing keeps its composite in `planes`.
    uint8_t* planes;
    int64_t planes_capacity;
    uint8_t* packed;
    int64_t packed_capacity;
    int64_t plane_bytes, plane_stride;

    uint8_t for_writing;
    uint8_t keep_masks; // the reader keeps the layer masks' part on the canvas
};
