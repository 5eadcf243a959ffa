// Layer effects: the old-style "lrFX" block and the descriptor-based "lfx2" block, each read
// into one effects record kept on the layer. The library never renders an effect.
#include "imagefile/psd_descriptor.h"

#include <initializer_list>

namespace mfile {

namespace {

// Opaque colours that set_defaults gives to effects whose block names none; the top byte is the
// alpha, so red is FF alpha, FF red, 00 green and 00 blue.
constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t red = 0xFFFF0000u;

// Fills a fresh record with the values an effect keeps when its block leaves them out, since the
// readers below store only what they meet. The first assignment overwrites the whole record,
// gradient and pattern name pointers included, without freeing them, so calling this on a record
// that has already been read into would leak those buffers.
void set_defaults(psd_effects* fx) {
    *fx = psd_effects{};
    // Both shadows start from the same values, and the loop keeps them in step. Opacities in the
    // record run from 0 to 255, so 191 stands for 75 percent (0.75 x 255 = 191.25, cut to 191).
    for (psd_shadow* s : {&fx->drop_shadow, &fx->inner_shadow}) {
        s->blend_mode = PSD_BLEND_MULTIPLY;
        s->colour = s->native_colour = black;
        s->opacity = 191;
        s->angle = 120;
        s->use_global_angle = 1;
        s->distance = 5;
        s->size = 5;
        contour_identity(&s->contour);
    }
    // The two glows share their defaults as well; the colour is a pale yellow, with red and green
    // at FF and blue at BE.
    for (psd_glow* g : {&fx->outer_glow, &fx->inner_glow}) {
        g->blend_mode = PSD_BLEND_SCREEN;
        g->colour = g->native_colour = 0xFFFFFFBEu;
        g->opacity = 191;
        g->size = 5;
        g->range = 50;
        contour_identity(&g->contour);
    }
    psd_bevel& b = fx->bevel;
    // Style and technique use the codes that read_bevel assigns: style 1 is what it stores for
    // "InrB", technique 2 what it stores for "Slmt". Changing the codes there means changing these
    // two lines as well.
    b.style = 1;
    b.technique = 2;
    b.depth = 100;
    b.size = 5;
    b.angle = 120;
    b.use_global_light = 1;
    b.altitude = 30;
    contour_identity(&b.gloss_contour);
    b.highlight_blend_mode = PSD_BLEND_SCREEN;
    b.highlight_colour = white;
    b.highlight_opacity = 191;
    b.shadow_blend_mode = PSD_BLEND_SCREEN;
    b.shadow_colour = black;
    b.shadow_opacity = 191;
    contour_identity(&b.contour);
    b.range = 50;
    b.texture_scale = 100;
    b.texture_depth = 100;
    b.texture_align = 1;
    psd_satin& s = fx->satin;
    s.blend_mode = PSD_BLEND_MULTIPLY;
    s.colour = black;
    // On the same 0 to 255 scale this is about 50 percent (0.5 x 255 = 127.5, rounded up).
    s.opacity = 128;
    s.angle = 19;
    s.distance = 11;
    s.size = 14;
    contour_identity(&s.contour);
    s.invert = 1;
    fx->colour_fill.colour = red;
    fx->colour_fill.opacity = 255;
    psd_gradient_overlay& g = fx->gradient_overlay;
    g.opacity = 255;
    g.angle = 90;
    g.align = 1;
    g.scale = 100;
    fx->pattern_overlay.opacity = 255;
    fx->pattern_overlay.scale = 100;
    fx->pattern_overlay.align = 1;
    psd_stroke& k = fx->stroke;
    k.opacity = 255;
    k.size = 3;
    k.colour = red;
    k.angle = 90;
    k.scale = 100;
    k.align = 1;
}

// Records that the block held the effect at this PSD_FX_ index. This is separate from the effect's
// own enabled field, so an effect can be present and still be switched off. The index is not
// checked, and callers pass the PSD_FX_ constants only.
void mark(psd_effects* fx, int index) {
    fx->present[index] = 1;
    fx->flags[index] = 1;
}

// ---- old style ----

int read_blend_after_signature(psd_document* doc, int32_t* mode) {
    if (read_u32(doc) != fourcc("8BIM")) return PSD_ERR_BLEND_SIGNATURE;
    *mode = read_blend_key(doc);
    return PSD_OK;
}

// Reads one old-style effect after its signature and key have been consumed by read_old_effects.
// The fields have no tags, so the order of the reads is the file format: moving, adding or
// dropping one shifts every later field of the same effect. An unsupported version or an unknown
// key returns an error instead of being skipped, and read_effects_info passes that error on.
int read_old_effect(psd_document* doc, psd_effects* fx, uint32_t key) {
    // The 64-bit variable keeps an unsigned length of 0x80000000 or more positive; in an int32_t
    // it would turn negative.
    int64_t size = read_u32(doc);
    // The block opens before the version is read, so the version's 4 bytes count towards the size,
    // while the size field itself does not.
    stream_block block(doc, size);
    if (!block.ok()) return overrun_status(doc, size);
    uint32_t version = read_u32(doc);
    int status = PSD_OK;
    switch (key) {
    case fourcc("cmnS"):
        if (version != 0) return PSD_ERR_COMMON_STATE_VERSION;
        fx->master_switch = read_bool(doc);
        break;
    case fourcc("dsdw"):
    case fourcc("isdw"): {
        // Versions 0 and 2 share one layout, except that version 2 adds a native colour at the
        // end. For version 0 native_colour keeps its default, even when colour was read from the
        // file.
        if (version != 0 && version != 2) return PSD_ERR_SHADOW_VERSION;
        bool drop = key == fourcc("dsdw");
        psd_shadow& s = drop ? fx->drop_shadow : fx->inner_shadow;
        s.size = read_i32(doc);
        // The old format's intensity goes into the field that read_shadow fills from "Ckmt", so
        // code using choke has to consider which kind of block the record came from.
        s.choke = read_i32(doc); // intensity
        s.angle = read_i32(doc);
        s.distance = read_i32(doc);
        s.colour = read_colour(doc);
        if ((status = read_blend_after_signature(doc, &s.blend_mode)) != PSD_OK) return status;
        s.enabled = read_bool(doc);
        s.use_global_angle = read_bool(doc);
        s.opacity = read_u8(doc);
        if (version == 2) s.native_colour = read_colour(doc);
        // The mark comes after the last field, so a shadow refused for its version or blend
        // signature is never marked as present. The descriptor path does it the other way round
        // and marks before it reads.
        mark(fx, drop ? PSD_FX_DROP_SHADOW : PSD_FX_INNER_SHADOW);
        break;
    }
    case fourcc("oglw"):
    case fourcc("iglw"): {
        bool outer = key == fourcc("oglw");
        if (version != 0 && version != 2) return outer ? PSD_ERR_OUTER_GLOW_VERSION : PSD_ERR_INNER_GLOW_VERSION;
        psd_glow& g = outer ? fx->outer_glow : fx->inner_glow;
        g.size = read_i32(doc);
        g.spread = read_i32(doc); // intensity
        g.colour = read_colour(doc);
        if ((status = read_blend_after_signature(doc, &g.blend_mode)) != PSD_OK) return status;
        g.enabled = read_bool(doc);
        g.opacity = read_u8(doc);
        // Only the inner glow stores this byte. Reading it for an outer glow would take the first
        // byte of the native colour in version 2.
        if (!outer) g.invert = read_bool(doc);
        if (version == 2) g.native_colour = read_colour(doc);
        mark(fx, outer ? PSD_FX_OUTER_GLOW : PSD_FX_INNER_GLOW);
        break;
    }
    case fourcc("bevl"): {
        if (version != 0 && version != 2) return PSD_ERR_BEVEL_VERSION;
        psd_bevel& b = fx->bevel;
        b.angle = read_i32(doc);
        b.depth = read_i32(doc);
        b.size = read_i32(doc);
        if ((status = read_blend_after_signature(doc, &b.highlight_blend_mode)) != PSD_OK) return status;
        if ((status = read_blend_after_signature(doc, &b.shadow_blend_mode)) != PSD_OK) return status;
        b.highlight_colour = read_colour(doc);
        b.shadow_colour = read_colour(doc);
        b.style = read_u8(doc);
        b.highlight_opacity = read_u8(doc);
        b.shadow_opacity = read_u8(doc);
        b.enabled = read_bool(doc);
        b.use_global_light = read_bool(doc);
        b.direction = read_u8(doc);
        // Version 2 carries a second pair of colours after the direction, and it replaces the pair
        // read above. The first pair still has to be read in both versions, to bring the stream to
        // the style byte.
        if (version == 2) {
            b.highlight_colour = read_colour(doc);
            b.shadow_colour = read_colour(doc);
        }
        mark(fx, PSD_FX_BEVEL);
        break;
    }
    case fourcc("sofi"): {
        // Unlike the other effects, the solid fill has no version 0 form here, so its native
        // colour is read without a condition.
        if (version != 2) return PSD_ERR_SOLID_FILL_VERSION;
        psd_colour_fill& f = fx->colour_fill;
        if ((status = read_blend_after_signature(doc, &f.blend_mode)) != PSD_OK) return status;
        f.colour = read_colour(doc);
        f.opacity = read_u8(doc);
        f.enabled = read_bool(doc);
        f.native_colour = read_colour(doc);
        mark(fx, PSD_FX_COLOUR_FILL);
        break;
    }
    default: return PSD_ERR_EFFECT_KEY;
    }
    block.finish();
    return PSD_OK;
}

// Reads the old-style block: a 16-bit version that must be 0, a signed 16-bit count, then that
// many effects, each with its signature, key, size and body. A count of zero or less gives an
// empty list and PSD_OK.
int read_old_effects(psd_document* doc, psd_effects* fx) {
    if (read_u16(doc) != 0) return PSD_ERR_EFFECTS_VERSION;
    fx->count = read_i16(doc);
    // The count comes from the file and is not relied on alone: an effect needs at least 8 bytes
    // for its signature and key, so the loop ends quietly when fewer are left. With a count of 7
    // and room for only two effects, two are read and the result is PSD_OK.
    for (int i = 0; i < fx->count && stream_left(doc) >= 8; ++i) {
        if (read_u32(doc) != fourcc("8BIM")) return PSD_ERR_EFFECT_SIGNATURE;
        // The key is read as an argument, thus before read_old_effect starts, which then finds the
        // size next in the stream.
        int status = read_old_effect(doc, fx, read_u32(doc));
        if (status != PSD_OK) return status;
    }
    return PSD_OK;
}

// ---- descriptors ----

int enum_code(psd_document* doc, uint32_t type, descriptor_key* value, bool* read) {
    return read_enum_value(doc, type, value, read);
}

// Reads a shadow from its descriptor, where items are found by key and may come in any order. The
// callback returns 1 for a key it does not take and leaves that value unread; otherwise it returns
// the value reader's status. Fields whose keys are absent keep what set_defaults gave them. The
// other descriptor readers below follow the same pattern.
int read_shadow(psd_document* doc, psd_shadow* s, bool drop, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &s->enabled);
        if (k.is("Md  ")) return read_blend_value(doc, t, &s->blend_mode);
        if (k.is("Clr ")) return read_colour_value(doc, t, &s->colour, depth);
        if (k.is("Opct")) return read_opacity_value(doc, t, &s->opacity);
        if (k.is("uglg")) return read_bool_value(doc, t, &s->use_global_angle);
        if (k.is("lagl")) return read_int_value(doc, t, &s->angle);
        if (k.is("Dstn")) return read_int_value(doc, t, &s->distance);
        if (k.is("Ckmt")) return read_int_value(doc, t, &s->choke);
        if (k.is("blur")) return read_int_value(doc, t, &s->size);
        if (k.is("Nose")) return read_int_value(doc, t, &s->noise);
        if (k.is("AntA")) return read_bool_value(doc, t, &s->contour.anti_alias);
        if (k.is("TrnS")) return read_contour_value(doc, t, &s->contour, depth);
        // Only the drop shadow takes this key; for an inner shadow it falls through to the return
        // of 1 like an unknown key.
        if (drop && k.is("layerConceals")) return read_bool_value(doc, t, &s->knocks_out);
        return 1;
    });
}

// A glow may carry a plain colour, a gradient or both; each goes to its own field and neither
// clears the other. The inner flag only adds the "glwS" source item.
int read_glow(psd_document* doc, psd_glow* g, bool inner, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &g->enabled);
        if (k.is("Md  ")) return read_blend_value(doc, t, &g->blend_mode);
        if (k.is("Clr ")) return read_colour_value(doc, t, &g->colour, depth);
        if (k.is("Grad")) return read_gradient_value(doc, t, &g->gradient, depth);
        if (k.is("Opct")) return read_opacity_value(doc, t, &g->opacity);
        if (k.is("Ckmt")) return read_int_value(doc, t, &g->spread);
        if (k.is("blur")) return read_int_value(doc, t, &g->size);
        if (k.is("Nose")) return read_int_value(doc, t, &g->noise);
        if (k.is("ShdN")) return read_int_value(doc, t, &g->jitter);
        if (k.is("AntA")) return read_bool_value(doc, t, &g->contour.anti_alias);
        if (k.is("TrnS")) return read_contour_value(doc, t, &g->contour, depth);
        if (k.is("Inpr")) return read_int_value(doc, t, &g->range);
        if (k.is("GlwT")) {
            descriptor_key v;
            // The flag, not the status, says whether v holds a value. Without it an item of an
            // unexpected type could overwrite the technique with a code derived from an empty key.
            bool read = false;
            int status = enum_code(doc, t, &v, &read);
            if (read) g->technique = v.is("PrBL") ? 1 : v.is("Slmt") ? 2 : 0;
            return status;
        }
        if (inner && k.is("glwS")) {
            descriptor_key v;
            bool read = false;
            int status = enum_code(doc, t, &v, &read);
            if (read) g->source = v.is("SrcE") ? 1 : 0;
            return status;
        }
        return 1;
    });
}

int read_bevel(psd_document* doc, psd_bevel* b, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &b->enabled);
        if (k.is("hglM")) return read_blend_value(doc, t, &b->highlight_blend_mode);
        if (k.is("hglC")) return read_colour_value(doc, t, &b->highlight_colour, depth);
        if (k.is("hglO")) return read_opacity_value(doc, t, &b->highlight_opacity);
        if (k.is("sdwM")) return read_blend_value(doc, t, &b->shadow_blend_mode);
        if (k.is("sdwC")) return read_colour_value(doc, t, &b->shadow_colour, depth);
        if (k.is("sdwO")) return read_opacity_value(doc, t, &b->shadow_opacity);
        // These three items share one enum read, because the value can be taken from the stream
        // only once; the key then decides which field receives it.
        if (k.is("bvlT") || k.is("bvlS") || k.is("bvlD")) {
            descriptor_key v;
            bool read = false;
            int status = enum_code(doc, t, &v, &read);
            if (!read) return status;
            if (k.is("bvlT")) b->technique = v.is("PrBL") ? 1 : v.is("Slmt") ? 2 : 0;
            // An unknown style keeps the current one, by default 1, whereas an unknown technique
            // or direction above and below becomes 0.
            if (k.is("bvlS"))
                b->style = v.is("OtrB")           ? 0
                           : v.is("InrB")         ? 1
                           : v.is("Embs")         ? 2
                           : v.is("PlEb")         ? 3
                           : v.is("strokeEmboss") ? 4
                                                  : b->style;
            if (k.is("bvlD")) b->direction = v.is("Out ") ? 1 : 0;
            return status;
        }
        if (k.is("uglg")) return read_bool_value(doc, t, &b->use_global_light);
        if (k.is("lagl")) return read_int_value(doc, t, &b->angle);
        if (k.is("Lald")) return read_int_value(doc, t, &b->altitude);
        if (k.is("srgR")) return read_int_value(doc, t, &b->depth);
        if (k.is("blur")) return read_int_value(doc, t, &b->size);
        if (k.is("Sftn")) return read_int_value(doc, t, &b->soften);
        if (k.is("TrnS")) return read_contour_value(doc, t, &b->gloss_contour, depth);
        if (k.is("antialiasGloss")) return read_bool_value(doc, t, &b->gloss_contour.anti_alias);
        // A bevel has two contours: "TrnS" with "antialiasGloss" fills the gloss contour, while
        // "MpgS" with "AntA" fills the edge's own. In the shadow and glow readers "TrnS" goes to
        // the only contour there is, so the keys cannot be carried over from one reader to
        // another.
        if (k.is("MpgS")) return read_contour_value(doc, t, &b->contour, depth);
        if (k.is("AntA")) return read_bool_value(doc, t, &b->contour.anti_alias);
        if (k.is("Inpr")) return read_int_value(doc, t, &b->range);
        if (k.is("useShape")) return read_bool_value(doc, t, &b->use_shape);
        if (k.is("useTexture")) return read_bool_value(doc, t, &b->use_texture);
        if (k.is("InvT")) return read_bool_value(doc, t, &b->texture_invert);
        if (k.is("Algn")) return read_bool_value(doc, t, &b->texture_align);
        if (k.is("Scl ")) return read_int_value(doc, t, &b->texture_scale);
        if (k.is("textureDepth")) return read_int_value(doc, t, &b->texture_depth);
        if (k.is("Ptrn")) return read_pattern_value(doc, t, &b->texture, depth);
        if (k.is("phase")) return read_phase_value(doc, t, &b->texture_phase, depth);
        return 1;
    });
}

int read_satin(psd_document* doc, psd_satin* s, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &s->enabled);
        if (k.is("Md  ")) return read_blend_value(doc, t, &s->blend_mode);
        if (k.is("Clr ")) return read_colour_value(doc, t, &s->colour, depth);
        if (k.is("Opct")) return read_opacity_value(doc, t, &s->opacity);
        if (k.is("lagl")) return read_int_value(doc, t, &s->angle);
        if (k.is("Dstn")) return read_int_value(doc, t, &s->distance);
        if (k.is("blur")) return read_int_value(doc, t, &s->size);
        if (k.is("Invr")) return read_bool_value(doc, t, &s->invert);
        if (k.is("AntA")) return read_bool_value(doc, t, &s->contour.anti_alias);
        // Satin takes its contour from "MpgS", not from "TrnS" as the shadows and glows do.
        if (k.is("MpgS")) return read_contour_value(doc, t, &s->contour, depth);
        return 1;
    });
}

int read_colour_fill(psd_document* doc, psd_colour_fill* f, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &f->enabled);
        if (k.is("Md  ")) return read_blend_value(doc, t, &f->blend_mode);
        if (k.is("Clr ")) return read_colour_value(doc, t, &f->colour, depth);
        if (k.is("Opct")) return read_opacity_value(doc, t, &f->opacity);
        return 1;
    });
}

// Turns a gradient type item into its style code for both the gradient overlay and the stroke, so
// the two always use the same codes. *style is left alone when no enum value was read.
int read_type_enum(psd_document* doc, uint32_t t, int32_t* style) {
    descriptor_key v;
    bool read = false;
    int status = read_enum_value(doc, t, &v, &read);
    if (read) *style = gradient_type_from_key(v);
    return status;
}

int read_gradient_overlay(psd_document* doc, psd_gradient_overlay* g, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &g->enabled);
        if (k.is("Md  ")) return read_blend_value(doc, t, &g->blend_mode);
        if (k.is("Opct")) return read_opacity_value(doc, t, &g->opacity);
        if (k.is("Grad")) return read_gradient_value(doc, t, &g->gradient, depth);
        if (k.is("Angl")) return read_int_value(doc, t, &g->angle);
        if (k.is("Type")) return read_type_enum(doc, t, &g->style);
        if (k.is("Rvrs")) return read_bool_value(doc, t, &g->reverse);
        if (k.is("Algn")) return read_bool_value(doc, t, &g->align);
        if (k.is("Scl ")) return read_int_value(doc, t, &g->scale);
        if (k.is("Ofst")) return read_phase_value(doc, t, &g->offset, depth);
        return 1;
    });
}

int read_pattern_overlay(psd_document* doc, psd_pattern_overlay* p, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &p->enabled);
        if (k.is("Md  ")) return read_blend_value(doc, t, &p->blend_mode);
        if (k.is("Opct")) return read_opacity_value(doc, t, &p->opacity);
        if (k.is("Ptrn")) return read_pattern_value(doc, t, &p->pattern, depth);
        if (k.is("Scl ")) return read_int_value(doc, t, &p->scale);
        if (k.is("Algn")) return read_bool_value(doc, t, &p->align);
        if (k.is("phase")) return read_phase_value(doc, t, &p->phase, depth);
        return 1;
    });
}

int read_stroke(psd_document* doc, psd_stroke* s, int depth) {
    return read_descriptor(doc, depth, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("enab")) return read_bool_value(doc, t, &s->enabled);
        if (k.is("Styl") || k.is("PntT")) {
            descriptor_key v;
            bool read = false;
            int status = read_enum_value(doc, t, &v, &read);
            if (!read) return status;
            // Both mappings send an unknown value to 0. For the position, "InsF" gives 1 and
            // "CtrF" 2; for the fill type, "GrFl" gives 1 and "Ptrn" 2, and 0 leaves the plain
            // colour.
            if (k.is("Styl"))
                s->position = v.is("InsF") ? 1 : v.is("CtrF") ? 2 : 0;
            else
                s->fill_type = v.is("GrFl") ? 1 : v.is("Ptrn") ? 2 : 0;
            return status;
        }
        if (k.is("Md  ")) return read_blend_value(doc, t, &s->blend_mode);
        if (k.is("Opct")) return read_opacity_value(doc, t, &s->opacity);
        if (k.is("Sz  ")) return read_int_value(doc, t, &s->size);
        if (k.is("Clr ")) return read_colour_value(doc, t, &s->colour, depth);
        if (k.is("Grad")) return read_gradient_value(doc, t, &s->gradient, depth);
        if (k.is("Angl")) return read_int_value(doc, t, &s->angle);
        if (k.is("Type")) return read_type_enum(doc, t, &s->style);
        if (k.is("Rvrs")) return read_bool_value(doc, t, &s->reverse);
        if (k.is("Scl ")) return read_int_value(doc, t, &s->scale);
        if (k.is("Algn")) return read_bool_value(doc, t, &s->align);
        // The gradient's offset and the pattern's phase are separate fields, so a stroke holding
        // both items keeps both. The same goes for its colour, gradient and pattern, among which
        // fill_type chooses.
        if (k.is("Ofst")) return read_phase_value(doc, t, &s->offset, depth);
        if (k.is("Ptrn")) return read_pattern_value(doc, t, &s->pattern, depth);
        if (k.is("phase")) return read_phase_value(doc, t, &s->phase, depth);
        if (k.is("Lnkd")) return read_bool_value(doc, t, &s->linked);
        return 1;
    });
}

// Reads the descriptor form of the effects. Two words come first and must be 0 and 16; any other
// pair is reported as an unsupported version. The outer descriptor then holds the master switch
// and one nested object per effect.
int read_descriptor_effects(psd_document* doc, psd_effects* fx) {
    if (read_u32(doc) != 0 || read_u32(doc) != 16) return PSD_ERR_EFFECTS_VERSION;
    return read_descriptor(doc, 0, [&](const descriptor_key& k, uint32_t t) {
        if (k.is("masterFXSwitch")) return read_bool_value(doc, t, &fx->master_switch);
        // The master switch is a plain value and has to be tested before this line. Every effect
        // is an object, so an effect key with another type is turned away here, before it can be
        // marked as present.
        if (t != fourcc("Objc")) return 1;
        // The effect objects lie one level inside the outer descriptor, which is read at depth 0.
        // Their readers hand this depth on to the nested colour, gradient, contour and pattern
        // values.
        const int depth = 1;
        // The comma runs mark first and returns the reader's status. An effect whose descriptor
        // breaks off halfway is thus still marked, with defaults in the fields that were not
        // reached.
        if (k.is("DrSh")) return mark(fx, PSD_FX_DROP_SHADOW), read_shadow(doc, &fx->drop_shadow, true, depth);
        if (k.is("IrSh")) return mark(fx, PSD_FX_INNER_SHADOW), read_shadow(doc, &fx->inner_shadow, false, depth);
        if (k.is("OrGl")) return mark(fx, PSD_FX_OUTER_GLOW), read_glow(doc, &fx->outer_glow, false, depth);
        if (k.is("IrGl")) return mark(fx, PSD_FX_INNER_GLOW), read_glow(doc, &fx->inner_glow, true, depth);
        if (k.is("ebbl")) return mark(fx, PSD_FX_BEVEL), read_bevel(doc, &fx->bevel, depth);
        if (k.is("ChFX")) return mark(fx, PSD_FX_SATIN), read_satin(doc, &fx->satin, depth);
        if (k.is("SoFi")) return mark(fx, PSD_FX_COLOUR_FILL), read_colour_fill(doc, &fx->colour_fill, depth);
        if (k.is("GrFl"))
            return mark(fx, PSD_FX_GRADIENT_OVERLAY), read_gradient_overlay(doc, &fx->gradient_overlay, depth);
        if (k.is("patternFill"))
            return mark(fx, PSD_FX_PATTERN_OVERLAY), read_pattern_overlay(doc, &fx->pattern_overlay, depth);
        if (k.is("FrFX")) return mark(fx, PSD_FX_STROKE), read_stroke(doc, &fx->stroke, depth);
        return 1;
    });
}

// Frees the name a pattern reference owns, not the reference itself, which is embedded in its
// effect. Clearing the pointer makes a second call harmless.
void free_pattern_ref(psd_pattern_ref* p) {
    std::free(p->name);
    p->name = nullptr;
}

} // namespace

// Releases an effects record with the gradients and pattern names it owns; null is accepted. The
// nested buffers must go before the record that holds their pointers. An effect that gains another
// gradient or pattern reference needs a line here, or its buffers leak.
void free_effects(psd_effects* fx) {
    if (!fx) return;
    free_gradient(&fx->outer_glow.gradient);
    free_gradient(&fx->inner_glow.gradient);
    free_gradient(&fx->gradient_overlay.gradient);
    free_gradient(&fx->stroke.gradient);
    free_pattern_ref(&fx->bevel.texture);
    free_pattern_ref(&fx->pattern_overlay.pattern);
    free_pattern_ref(&fx->stroke.pattern);
    std::free(fx);
}

// Entry point for a layer's info blocks: returns 1 for a key that is not an effects block, so that
// the caller can tell it from one that was handled. A layer with both an "lrFX" and an "lfx2"
// block gets two records, told apart by their item kind and never merged.
int read_effects_info(psd_document* doc, psd_layer* layer, uint32_t key, int64_t) {
    bool old_style = key == fourcc("lrFX");
    if (!old_style && key != fourcc("lfx2")) return 1;
    // Checked before the allocation, so a full item list costs nothing and there is always a free
    // slot for the record added below.
    if (layer->info_count >= psd_max_info_items) return PSD_OK; // the block is skipped
    psd_effects* fx = alloc_array<psd_effects>(1);
    if (!fx) return PSD_ERR_MEMORY;
    set_defaults(fx);
    // The record is attached before it is filled, so the layer already holds it when a read fails
    // and no error path here has to free it. Defaults are set first, which gives its pointers
    // defined values however early the reading stops.
    add_info_item(layer, old_style ? PSD_ITEM_EFFECTS_OLD : PSD_ITEM_EFFECTS, fx);
    int status = old_style ? read_old_effects(doc, fx) : read_descriptor_effects(doc, fx);
    // A structure cut short or out of shape keeps what was read; a version or signature the
    // reader does not support fails the file.
    if (status == PSD_ERR_CORRUPT || status == PSD_ERR_SHORT) status = PSD_OK;
    return status;
}

} // namespace mfile
