#pragma once

// A growable text buffer with a line reader: the whole settings file is held in memory and read
// one line at a time.
class app_xmlbuf {
public:
    char* text = nullptr; // NUL-terminated, capacity + 1 bytes, zero-filled when allocated
    int grow_step = 1024; // capacities are rounded up to multiples of it
    int capacity = 0;     // usable characters of text
    int read_offset = 0;  // position of the next line to read

    app_xmlbuf() = default;
    app_xmlbuf(const app_xmlbuf&) = delete;
    app_xmlbuf& operator=(const app_xmlbuf&) = delete;
    virtual ~app_xmlbuf();

    void reset();
    void free_text();
    // Frees the text, then reserves one empty block of the grow step.
    void clear();
    bool has_text() const { return text != nullptr; }

    // Makes room for n more characters; 1/0. Without a block, exactly n; with one, the current
    // length plus n rounded up to the grow step. The old text stays when memory runs out.
    int reserve(int n);
    bool at_end() const;

    // Reads the next line (CR LF, else CR, else LF ends it) into dst, at most size - 1 bytes,
    // and returns its length. A line too long for dst is cut; its rest is the next line.
    int read_line(char* dst, int size);

    // Appends (nothing without a block). An append that finds no memory leaves the text as it
    // was and sets `incomplete`, so that a writer never saves a partial text.
    void append(const char* more);
    void append_newline();
    bool incomplete = false;

    // Reads a whole file; 0 when it cannot be opened, is empty or is too large to be settings.
    int load_file(const char* path);
    // Writes the text without its terminator; 0 without a text or when the file cannot be
    // written. The old file is only replaced by a complete new one.
    int save_file(const char* path);

private:
    int length() const { return text ? used_ : 0; }
    // Where the next CR LF, CR and LF lie at or after the read offset: -1 when there is none,
    // unknown (below the offset) until searched. Kept so that reading a text line by line stays
    // linear in its size.
    int find_separator(int* cached, const char* separator) const;
    void forget_separators();

    int used_ = 0; // characters before the terminator
    mutable int next_crlf_ = 0, next_cr_ = 0, next_lf_ = 0;
};
