#include "xml/app_xmlobj.h"

#include "platform/utf8_text.h"

#include <cstring>

#include <strings.h>

// The value lookup under the root element "mox": settings, language texts, pen-type lists and
// menus are all read through it, and the library pages write their pictures back with set_img.

namespace {

bool same_name(const char* a, const char* b) {
    return a && b && std::strlen(a) == std::strlen(b) && strcasecmp(a, b) == 0;
}

xml_element* find_root(xml_element* first) {
    for (xml_element* e = first; e; e = e->next) {
        if (same_name(e->name, "mox")) return e;
    }
    return nullptr;
}

xml_section* find_section(xml_element* element, const char* name) {
    if (!element) return nullptr;
    for (xml_section* s = element->first_section; s; s = s->next) {
        if (same_name(s->name, name)) return s;
    }
    return nullptr;
}

xml_key* find_key(xml_section* section, const char* name) {
    if (!section) return nullptr;
    for (xml_key* k = section->first_key; k; k = k->next) {
        if (same_name(k->name, name)) return k;
    }
    return nullptr;
}

} // namespace

int app_xmlobj::get_value(const char* section_name, const char* key_name, char* out, int size) const {
    if (out && size > 0) std::memset(out, 0, static_cast<size_t>(size));
    xml_key* key = find_key(find_section(find_root(first_element), section_name), key_name);
    if (!key) return 0;
    if (out && size > 0) utf8_copy_bounded(out, key->value ? key->value : "", static_cast<size_t>(size));
    return 1;
}

int app_xmlobj::set_img(const char* section_name, const char* path) {
    if (!section_name || !path) return 0;
    xml_element* root = find_root(first_element);
    if (!root && !(root = add_element("mox"))) return 0;
    xml_section* section = find_section(root, section_name);
    if (!section && !(section = add_section(root, section_name))) return 0;
    xml_key* key = find_key(section, "img");
    if (!key) return add_key(section, "img", path) ? 1 : 0;
    const char* before = key->value;
    set_key_value(key, path);
    // An unchanged pointer with another text means the copy could not be made.
    return key->value != before || std::strcmp(before ? before : "", path) == 0 ? 1 : 0;
}
