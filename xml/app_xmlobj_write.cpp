// The writer half of the settings library: setting values, merging trees and writing a tree
// back as text with entity encoding.
#include "xml/app_xmlobj.h"

#include "platform/system/win_file.h"
#include "platform/text_format.h"
#include "xml/app_xmlbuf.h"
#include "xml/xml_string.h"

#include <cstring>

int app_xmlbuf::save_file(const char* path) {
    if (!text || !path) return 0;
    // A read-only target is overwritten as on the original system; the new text replaces the
    // file only once it has been written whole.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return write_file_replacing(path, text, std::strlen(text)) ? 1 : 0;
}

// Fills raw from value in a form a key line can hold. The ampersand has to go first: replaced
// after "<", it would turn the "&lt;" just made into "&amp;lt;". The line break goes last because
// its replacement is already encoded. A value of 300 ampersands grows to 1500 bytes and is cut to
// 1020, which is 204 whole entities.
void app_xmlobj::encode_value() {
    xml_copy_bounded(raw, value, raw_size);
    xml_replace_all(raw, raw_size, "&", "&amp;");
    xml_replace_all(raw, raw_size, ">", "&gt;");
    xml_replace_all(raw, raw_size, "<", "&lt;");
    xml_replace_all(raw, raw_size, "\r\n", "&lt;br&gt;");
}

void app_xmlobj::write_line(app_xmlbuf* out, int indent) {
    for (int i = 0; i < indent; ++i) out->append("\t");
    out->append(line);
    out->append_newline();
}

int app_xmlobj::write_header(app_xmlbuf* out, const char* encoding) {
    if (xml_is_empty(encoding)) return 1;
    text_format(line, line_size, "<?xml version=\"1.0\" encoding=\"%s\" ?>", {encoding});
    write_line(out, 0);
    return 1;
}

int app_xmlobj::write_key(app_xmlbuf* out, xml_key* key) {
    // At most value_size - 1 bytes of the stored value are written. With 1024 bytes in raw, two
    // names of 127 and five bytes of tag marks, the line needs at most 1283 bytes and fits
    // line_size.
    xml_copy_bounded(value, key->value, value_size);
    encode_value();
    text_format(line, line_size, "<%s>%s</%s>", {key->name, raw, key->name});
    write_line(out, 2);
    return 1;
}

int app_xmlobj::write_section(app_xmlbuf* out, xml_section* section) {
    text_format(line, line_size, "<%s>", {section->name});
    write_line(out, 1);
    for (xml_key* key = section->first_key; key; key = key->next) write_key(out, key);
    // line is shared by all levels and may hold a key by now, so the closing tag is formatted
    // afresh.
    text_format(line, line_size, "</%s>", {section->name});
    write_line(out, 1);
    return 1;
}

int app_xmlobj::write_element(app_xmlbuf* out, xml_element* element) {
    text_format(line, line_size, "<%s>", {element->name});
    write_line(out, 0);
    for (xml_section* section = element->first_section; section; section = section->next) write_section(out, section);
    text_format(line, line_size, "</%s>", {element->name});
    write_line(out, 0);
    return 1;
}

int app_xmlobj::write_all(app_xmlbuf* out) {
    for (xml_element* element = first_element; element; element = element->next) write_element(out, element);
    return 1;
}

// The caller owns the returned buffer and must delete it. Null means a buffer could not be had or
// the text came out incomplete; a partial text is dropped here. Overwrites line, value and raw.
app_xmlbuf* app_xmlobj::to_text(const char* encoding) {
    if (!allocate_buffers()) return nullptr;
    auto* out = new app_xmlbuf;
    out->clear();
    if (!out->has_text()) {
        delete out;
        return nullptr;
    }
    write_header(out, encoding);
    write_all(out);
    if (out->incomplete) {
        delete out;
        return nullptr;
    }
    return out;
}

// When no text can be built, the file on disk stays as it is. The complete flag is not consulted
// here, so that check falls to the caller.
void app_xmlobj::save_file(const char* path, const char* encoding) {
    app_xmlbuf* out = to_text(encoding);
    if (!out) return;
    out->save_file(path);
    delete out;
}

int app_xmlobj::set_value(const char* element_name, const char* section_name, const char* key_name,
                          const char* key_value) {
    if (!key_value) return 0;
    // All three names are checked before anything is added, so a refused key name leaves no new
    // element or section behind.
    if (!name_can_be_written(element_name) || !name_can_be_written(section_name) || !name_can_be_written(key_name))
        return 0;
    xml_element* element = first_element;
    while (element && !xml_equal_nocase(element->name, element_name)) element = element->next;
    if (!element && !(element = add_element(element_name))) return 0;

    xml_section* section = element->first_section;
    while (section && !xml_equal_nocase(section->name, section_name)) section = section->next;
    if (!section && !(section = add_section(element, section_name))) return 0;

    // Among repeated names the first match takes the value; later ones keep theirs.
    xml_key* key = section->first_key;
    while (key && !xml_equal_nocase(key->name, key_name)) key = key->next;
    if (key) {
        set_key_value(key, key_value);
        return 1;
    }
    return add_key(section, key_name, key_value) ? 1 : 0;
}

bool app_xmlobj::name_can_be_written(const char* name) {
    // A ">" would end the tag early and a line break would split its line.
    if (!name || std::strpbrk(name, ">\r\n")) return false;
    return std::strlen(name) <= static_cast<size_t>(max_name_length);
}

// Goes through set_value, so keys found only in target stay and sections without keys are not
// carried over. Repeated names collapse: two keys "a" with 1 and 2 both reach the first "a" in
// target, which ends at 2.
int app_xmlobj::merge_into(app_xmlobj* target) {
    if (!target) return 0;
    for (xml_element* element = first_element; element; element = element->next)
        for (xml_section* section = element->first_section; section; section = section->next)
            for (xml_key* key = section->first_key; key; key = key->next)
                target->set_value(element->name, section->name, key->name, key->value);
    return 1;
}
