/*
 * Turns a buffer of tagged text into a three-level tree of elements, sections and keys held in
 * singly linked lists. Parsing runs top down from the root loop through element and section to
 * key, each level pulling trimmed lines from one reader and handing a line back when the level
 * below has to read it. The tag fields and the line, value and raw buffers are shared scratch that
 * the next tag overwrites, so a level copies what it needs later. A 0 from a lower level ends the
 * whole parse, but nodes already linked stay in the tree until it is cleared.
 */
#include "xml/app_xmlobj.h"

#include "platform/text_format.h"
#include "xml/app_xmlbuf.h"
#include "xml/xml_mem.h"
#include "xml/xml_string.h"

#include <cstring>

namespace {

// A name longer than a node holds counts as no tag at all.
constexpr int max_tag_name = app_xmlobj::max_name_length;

// Null text gives an empty string, not null. No terminator is written here, so the copy relies on
// xml_mem_alloc returning zero-filled memory.
char* copy_value(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    auto* copy = static_cast<char*>(xml_mem_alloc(n + 1));
    if (copy && n) std::memcpy(copy, text, n);
    return copy;
}

// Appends at the end of a list through its last node, so that building a long list stays
// linear.
template <typename Node> Node* append_node(Node*& first, Node*& last, Node* node) {
    if (!first) {
        first = node;
    } else {
        // A list may have nodes but no known last one; the tail is then found by walking once and
        // is remembered from there on.
        if (!last)
            for (last = first; last->next; last = last->next) {
            }
        last->next = node;
    }
    last = node;
    return node;
}

} // namespace

app_xmlobj::app_xmlobj() { reset(); }

app_xmlobj::~app_xmlobj() { clear(); }

// Drops the pointers without freeing them, so on a filled object it may run only after clear has
// released everything.
void app_xmlobj::reset() {
    std::memset(name, 0, sizeof name);
    std::memset(open_tag, 0, sizeof open_tag);
    std::memset(close_tag, 0, sizeof close_tag);
    line = value = raw = nullptr;
    push_back = 0;
    first_element = last_element = nullptr;
    element_count = section_count = key_count = 0;
    complete = 1;
    stop_line = 0;
    lines_read = 0;
}

void app_xmlobj::clear() {
    xml_mem_free(line);
    xml_mem_free(value);
    xml_mem_free(raw);
    for (xml_element* element = first_element; element;) {
        for (xml_section* section = element->first_section; section;) {
            for (xml_key* key = section->first_key; key;) {
                // The successor is read before the node is freed, as the link lives inside the
                // node.
                xml_key* next_key = key->next;
                xml_mem_free(key->value);
                xml_mem_free(key);
                key = next_key;
            }
            xml_section* next_section = section->next;
            xml_mem_free(section);
            section = next_section;
        }
        xml_element* next_element = element->next;
        xml_mem_free(element);
        element = next_element;
    }
    reset();
}

// An allocation failure is not reported here; parse_all finds the missing buffer and returns 0.
void app_xmlobj::prepare() {
    clear();
    allocate_buffers();
}

bool app_xmlobj::allocate_buffers() {
    if (!line) line = static_cast<char*>(xml_mem_alloc(line_size));
    if (!value) value = static_cast<char*>(xml_mem_alloc(value_size));
    if (!raw) raw = static_cast<char*>(xml_mem_alloc(raw_size));
    return line && value && raw;
}

xml_element* app_xmlobj::add_element(const char* element_name) {
    auto* element = static_cast<xml_element*>(xml_mem_alloc(sizeof(xml_element)));
    if (!element) return nullptr;
    xml_copy_bounded(element->name, element_name, name_size);
    ++element_count;
    return append_node(first_element, last_element, element);
}

xml_section* app_xmlobj::add_section(xml_element* element, const char* section_name) {
    if (!element) return nullptr;
    auto* section = static_cast<xml_section*>(xml_mem_alloc(sizeof(xml_section)));
    if (!section) return nullptr;
    xml_copy_bounded(section->name, section_name, name_size);
    ++section_count;
    return append_node(element->first_section, element->last_section, section);
}

xml_key* app_xmlobj::add_key(xml_section* section, const char* key_name, const char* key_value) {
    if (!section) return nullptr;
    auto* key = static_cast<xml_key*>(xml_mem_alloc(sizeof(xml_key)));
    if (!key) return nullptr;
    // The value is copied before the node is linked or counted, so running out of memory leaves
    // the list unchanged.
    key->value = copy_value(key_value);
    if (!key->value) {
        xml_mem_free(key);
        return nullptr;
    }
    xml_copy_bounded(key->name, key_name, name_size);
    ++key_count;
    return append_node(section->first_key, section->last_key, key);
}

void app_xmlobj::set_key_value(xml_key* key, const char* key_value) {
    if (!key) return;
    // Copying before freeing also lets key_value point into the old value.
    char* copy = copy_value(key_value);
    if (!copy) return; // out of memory: the old value stays
    xml_mem_free(key->value);
    key->value = copy;
}

int app_xmlobj::load_file(const char* path) {
    app_xmlbuf buffer;
    // A file that cannot be loaded returns before prepare, so the existing tree survives.
    if (!buffer.load_file(path)) return 0;
    return parse_buffer(&buffer);
}

int app_xmlobj::parse_buffer(app_xmlbuf* buffer) {
    if (!buffer) return 0;
    prepare();
    return parse_all(buffer);
}

void app_xmlobj::trim_line() {
    char* start = line;
    while (*start == ' ' || *start == '\t') ++start;
    // Comment and declaration lines become empty, which makes next_line skip them.
    if (*start == '#' || *start == ';' || *start == '\\' || std::strncmp(start, "<!", 2) == 0) {
        line[0] = 0;
        return;
    }
    size_t n = std::strlen(start);
    while (n > 0 && std::strchr(" \t\r\n", start[n - 1])) --n;
    std::memmove(line, start, n);
    line[n] = 0;
}

// Holds back at most one line, which is still in the line buffer, already trimmed, and is not
// counted twice in lines_read. Skipped lines do count.
int app_xmlobj::next_line(app_xmlbuf* buffer) {
    if (push_back) {
        push_back = 0;
        return 1;
    }
    do {
        // The end is asked for separately because read_line also returns 0 for an empty line.
        if (buffer->at_end()) return 0;
        buffer->read_line(line, line_size);
        ++lines_read;
        trim_line();
    } while (line[0] == 0);
    return 1;
}

int app_xmlobj::parse_open_tag(const char* text) {
    const char* open = std::strchr(text, '<');
    const char* close = std::strchr(text, '>');
    if (!open || !close || close < open) return 0;
    int length = static_cast<int>(close - open - 1);
    if (length > max_tag_name) return 0;
    std::memset(name, 0, sizeof name);
    std::memcpy(name, open + 1, static_cast<size_t>(length));
    text_format(open_tag, sizeof open_tag, "<%s>", {name});
    text_format(close_tag, sizeof close_tag, "</%s>", {name});
    // A line that also holds its own closing tag is a key, not an opening: "<a>1</a>" gives 0,
    // though the name and tag fields have been overwritten by then.
    return std::strstr(text, close_tag) ? 0 : 1;
}

int app_xmlobj::parse_key_line(const char* text) {
    const char* open = std::strchr(text, '<');
    const char* close = std::strchr(text, '>');
    if (!open || !close || close < open) return 0;
    int length = static_cast<int>(close - open - 1);
    if (length > max_tag_name) return 0;
    std::memset(name, 0, sizeof name);
    std::memcpy(name, open + 1, static_cast<size_t>(length));
    text_format(open_tag, sizeof open_tag, "<%s>", {name});
    text_format(close_tag, sizeof close_tag, "</%s>", {name});
    const char* end = std::strstr(close + 1, close_tag);
    if (!end) return 0;
    // For "<w>a&lt;b</w>" the closing tag starts at 9 and the first '>' is at 2, so 6 characters
    // are taken and decode to "a<b". The limit of raw_size - 1 keeps a zero byte at the end of
    // raw.
    int raw_length = xml_entity_safe_length(close + 1, static_cast<int>(end - close - 1), raw_size - 1);
    std::memset(raw, 0, raw_size);
    std::memcpy(raw, close + 1, static_cast<size_t>(raw_length));
    decode_value();
    return 1;
}

// The order matters. The escaped br must go first, before its brackets are decoded singly, and the
// ampersand last, so that "&amp;lt;" ends as the text "&lt;" and not as "<".
void app_xmlobj::decode_value() {
    xml_replace_all(raw, raw_size, "&lt;br&gt;", "\r\n");
    xml_replace_all(raw, raw_size, "&lt;", "<");
    xml_replace_all(raw, raw_size, "&gt;", ">");
    xml_replace_all(raw, raw_size, "&amp;", "&");
    xml_copy_bounded(value, raw, value_size);
}

// Returns 1 even when parsing stops early or the text is empty; callers must look at complete to
// know whether the whole text was read.
int app_xmlobj::parse_all(app_xmlbuf* buffer) {
    if (!line || !value || !raw) {
        complete = 0;
        return 0;
    }
    if (!next_line(buffer)) return 1;
    // An XML declaration is swallowed; another first line already belongs to the first element.
    if (!std::strstr(line, "<?xml")) push_back_line();
    // The text must end between root elements for the whole of it to have been read.
    while (next_line(buffer)) {
        push_back_line();
        if (!parse_element(buffer)) {
            complete = 0;
            stop_line = lines_read;
            break;
        }
    }
    return 1;
}

int app_xmlobj::parse_element(app_xmlbuf* buffer) {
    if (!next_line(buffer) || !parse_open_tag(line)) return 0;
    xml_element* element = add_element(name);
    if (!element) return 0;
    char element_close[tag_size];
    // Parsing the sections overwrites close_tag, so this element's own is kept on the stack.
    std::memcpy(element_close, close_tag, sizeof element_close);
    while (next_line(buffer)) {
        // The whole trimmed line must be the closing tag, in either case; another line is taken as
        // the start of a section.
        if (xml_equal_nocase(line, element_close)) return 1;
        push_back_line();
        if (!parse_section(buffer, element)) return 0;
    }
    // The text ended before the closing tag, which counts as a failure.
    return 0;
}

int app_xmlobj::parse_section(app_xmlbuf* buffer, xml_element* element) {
    if (!next_line(buffer) || !parse_open_tag(line)) return 0;
    xml_section* section = add_section(element, name);
    if (!section) return 0;
    char section_close[tag_size];
    std::memcpy(section_close, close_tag, sizeof section_close);
    // Same scheme one level down: lines up to the section's closing tag must each be a complete
    // key, and the first that is not stops the parse.
    while (next_line(buffer)) {
        if (xml_equal_nocase(line, section_close)) return 1;
        push_back_line();
        if (!parse_key(buffer, section)) return 0;
    }
    return 0;
}

int app_xmlobj::parse_key(app_xmlbuf* buffer, xml_section* section) {
    if (!next_line(buffer) || !parse_key_line(line)) return 0;
    // add_key copies both name and value, so the scratch buffers are free for the next line.
    return add_key(section, name, value) ? 1 : 0;
}
