/*
 * Walks the linked lists in their stored order, so comparing one string checks names, values,
 * nesting, order and duplicates. The counts, complete and stop_line are not part of it and need
 * checks of their own.
 */
#pragma once
#include "xml/app_xmlobj.h"

#include <string>

// The tree as one line: element{section{key=value;...}...}..., for comparing whole parses.
inline std::string dump_tree(const app_xmlobj& tree) {
    std::string out;
    for (const xml_element* e = tree.first_element; e; e = e->next) {
        out += std::string(e->name) + "{";
        for (const xml_section* s = e->first_section; s; s = s->next) {
            out += std::string(s->name) + "{";
            for (const xml_key* k = s->first_key; k; k = k->next) out += std::string(k->name) + "=" + k->value + ";";
            out += "}";
        }
        out += "}";
    }
    return out;
}
