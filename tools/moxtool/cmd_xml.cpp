// moxtool xml get|set: reads and writes settings files through the program's own reader and
// writer.
#include "tools/moxtool/moxtool_command.h"
#include "xml/app_xmlbuf.h"
#include "xml/app_xmlobj.h"
#include "xml/xml_string.h"

#include <cstdio>
#include <cstring>

namespace {

int run_xml(int argc, char** argv);

const moxtool_command xml_command{
    "xml",
    "  moxtool xml get FILE SECTION KEY [SECTION KEY]...\n"
    "                                           print each value under the root element \"mox\",\n"
    "                                           one a line (an empty line and exit 1 for a missing one)\n"
    "  moxtool xml set FILE SECTION KEY VALUE   set it and write the file back\n",
    run_xml};

constexpr const char* root_element = "mox";

const xml_key* find_key(const app_xmlobj& tree, const char* section_name, const char* key_name) {
    for (const xml_element* element = tree.first_element; element; element = element->next) {
        if (!xml_equal_nocase(element->name, root_element)) continue;
        for (const xml_section* section = element->first_section; section; section = section->next) {
            if (!xml_equal_nocase(section->name, section_name)) continue;
            for (const xml_key* key = section->first_key; key; key = key->next)
                if (xml_equal_nocase(key->name, key_name)) return key;
        }
    }
    return nullptr;
}

int run_xml(int argc, char** argv) {
    if (std::strcmp(argv[0], "get") == 0 && argc >= 4 && argc % 2 == 0) {
        app_xmlobj tree;
        if (!tree.load_file(argv[1])) return moxtool_fail("cannot read the settings file");
        int missing = 0;
        for (int i = 2; i + 1 < argc; i += 2) {
            const xml_key* key = find_key(tree, argv[i], argv[i + 1]);
            if (!key) ++missing;
            // A single missing key prints nothing, as it always has; among several an empty line
            // keeps the others in their places.
            if (key || argc > 4) std::printf("%s\n", key ? key->value : "");
        }
        return missing ? 1 : 0;
    }
    if (std::strcmp(argv[0], "set") == 0 && argc == 5) {
        app_xmlobj tree;
        // A missing file is started empty; an unreadable existing one is not overwritten.
        FILE* probe = std::fopen(argv[1], "rb");
        if (probe) {
            std::fclose(probe);
            if (!tree.load_file(argv[1])) return moxtool_fail("cannot read the settings file");
            // What follows a line the reader cannot read would be lost by the rewrite.
            if (!tree.complete) {
                std::fprintf(stderr, "moxtool: %s: line %d is no setting; the file is left as it was\n", argv[1],
                             tree.stop_line);
                return 1;
            }
        }
        for (int i = 2; i <= 3; i++)
            if (!app_xmlobj::name_can_be_written(argv[i]))
                return moxtool_fail("a section or key name holds \">\" or a line break, or is longer than 127 bytes");
        if (!tree.set_value(root_element, argv[2], argv[3], argv[4])) return moxtool_fail("out of memory");
        app_xmlbuf* text = tree.to_text("utf-8");
        if (!text) return moxtool_fail("out of memory");
        int saved = text->save_file(argv[1]);
        delete text;
        return saved ? 0 : moxtool_fail("cannot write the settings file");
    }
    return moxtool_usage(xml_command);
}

} // namespace
