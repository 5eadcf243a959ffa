#pragma once

class app_xmlbuf;

// The parsed tree of a settings, language or menu file: root elements hold sections, sections
// hold keys; every level keeps file order and allows repeated names.

struct xml_key {
    char name[128];
    char* value; // own copy; a one-byte empty string for an empty value
    xml_key* next;
};

struct xml_section {
    char name[128];
    xml_section* next;
    xml_key* first_key;
    xml_key* last_key; // where the next key is appended
};

struct xml_element {
    char name[128];
    xml_element* next;
    xml_section* first_section;
    xml_section* last_section;
};

class app_xmlobj {
public:
    static constexpr int line_size = 1558; // at most 1557 characters a line
    static constexpr int value_size = 513; // at most 512 decoded characters
    static constexpr int raw_size = 1025;  // at most 1024 encoded characters
    static constexpr int name_size = 128;
    // The longest name of an element, section or key: what a node holds. Reader and writer
    // keep to it alike, so that whatever is written reads back.
    static constexpr int max_name_length = name_size - 1;
    static constexpr int tag_size = name_size + 3; // "</" name ">" and the terminator

    char name[name_size];     // name of the tag last parsed
    char open_tag[tag_size];  // "<name>"
    char close_tag[tag_size]; // "</name>"
    char* line;
    char* value;
    char* raw;
    int push_back;
    xml_element* first_element;
    xml_element* last_element;
    int element_count;
    int section_count;
    int key_count;
    // How the last parse ended: 1 when it read the whole text; 0 when it stopped early at a
    // line that fits no level, inside an element or section the text does not close, or for
    // want of memory. A writer must not write such a tree back over its file: what follows the
    // stop would be lost. stop_line is the number of the line it stopped at (1 for the first).
    int complete;
    int stop_line;
    int lines_read;

    app_xmlobj();
    app_xmlobj(const app_xmlobj&) = delete;
    app_xmlobj& operator=(const app_xmlobj&) = delete;
    virtual ~app_xmlobj();

    void reset();
    void clear();
    // Clears the tree, then allocates the line, value and raw buffers.
    void prepare();
    // Allocates whichever of the line, value and raw buffers is missing (a tree built by hand
    // has none); false when memory runs out.
    bool allocate_buffers();

    xml_element* add_element(const char* element_name);
    xml_section* add_section(xml_element* element, const char* section_name);
    xml_key* add_key(xml_section* section, const char* key_name, const char* key_value);
    void set_key_value(xml_key* key, const char* key_value);

    // Reads and parses a file; 0 only when it cannot be read (the tree is then left as it was).
    int load_file(const char* path);
    // Drops the old tree and parses the buffer; 0 for a null buffer.
    int parse_buffer(app_xmlbuf* buffer);

    // The value lookup under the root element "mox": zero size bytes of out; in the first root
    // element named "mox", its first section of that name, the first key of that name (names
    // ignoring case), copy at most size - 1 bytes of the value (whole UTF-8 characters). 1 when
    // the key exists.
    int get_value(const char* section_name, const char* key_name, char* out, int size) const;
    // Sets key "img" of the section under "mox" to the path, creating what is missing; 0 when
    // memory runs out.
    int set_img(const char* section_name, const char* path);

    // The writer (linked where settings are written back).
    void encode_value();
    void write_line(app_xmlbuf* out, int indent);
    int write_header(app_xmlbuf* out, const char* encoding);
    int write_element(app_xmlbuf* out, xml_element* element);
    int write_section(app_xmlbuf* out, xml_section* section);
    int write_key(app_xmlbuf* out, xml_key* key);
    int write_all(app_xmlbuf* out);
    app_xmlbuf* to_text(const char* encoding);
    void save_file(const char* path, const char* encoding);
    // 0 also for a name the reader could not read back: longer than max_name_length, or
    // holding ">" (which ends a tag) or a line break.
    int set_value(const char* element_name, const char* section_name, const char* key_name, const char* key_value);
    static bool name_can_be_written(const char* name);
    int merge_into(app_xmlobj* target);

private:
    int parse_all(app_xmlbuf* buffer);
    int parse_element(app_xmlbuf* buffer);
    int parse_section(app_xmlbuf* buffer, xml_element* element);
    int parse_key(app_xmlbuf* buffer, xml_section* section);
    int parse_open_tag(const char* text);
    int parse_key_line(const char* text);
    void decode_value();
    int next_line(app_xmlbuf* buffer);
    void push_back_line() { push_back = 1; }
    void trim_line();
};
