#pragma once
#include <cstddef>

// Three small value classes the whole framework uses: a list of private fixed-size copies, a
// splitter of texts at a separator, and a splitter of paths.

// A singly linked list holding private copies of fixed-size elements. It owns the nodes and
// the copies, never what a stored pointer points to. Nodes and copies are counted blocks.
class app_queue {
public:
    explicit app_queue(int element_size);
    virtual ~app_queue();
    app_queue(const app_queue&) = delete;
    app_queue& operator=(const app_queue&) = delete;

    // Appends a copy of element_size bytes from element; 0 when memory runs out (nothing added).
    int append_copy(const void* element);
    // The stored copy of element index, or null when the index is negative or not below count().
    void* get_at(int index) const;
    // Unlinks and frees element index; 0 (list unchanged) for an index out of range.
    int remove_at(int index);
    int count() const;

    struct node {
        void* data;
        node* next;
    };
    node* head = nullptr;
    int element_size;
};

// Cuts a text at a separator into at most 10 non-empty fields of at most 511 characters.
class app_para {
public:
    app_para();
    explicit app_para(const char* separator_text);
    virtual ~app_para();

    void split(const char* text);

    char separator[64];
    int count = 0;
    char field[10][512];
};

// Cuts a path into folder (up to and including the last '\', '/' or ':'), file name, bare name
// and extension, and makes a single-file-name form of the whole path.
class app_filename {
public:
    app_filename();
    explicit app_filename(const char* path);
    virtual ~app_filename();

    void set(const char* path);
    void split();

    char path[512];
    char folder[512];
    char name_ext[512];
    char name[512];
    char ext[512];
    char path_as_name[512];
};
