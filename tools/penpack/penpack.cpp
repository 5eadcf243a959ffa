// penpack: the pen data of the stock tree.
//   penpack pack OUT_BASE FILE.myb ...   writes OUT_BASE.zzi and OUT_BASE.zzd from the brush files
//   penpack paper OUT.bmp KIND           writes paper texture KIND (1..7) as an 8-bit BMP
#include "image/codecs/dib_bmp.h"
#include "image/dib_core.h"
#include "paint/brush/mp_engine.h"
#include "tools/penpack/paper_texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "penpack: %s\n", message.c_str());
    return 1;
}

int pack(int argc, char** argv) {
    if (argc < 2) return fail("usage: penpack pack OUT_BASE FILE.myb ...");
    std::vector<std::string> names, texts;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) return fail(std::string("cannot read ") + argv[i]);
        std::ostringstream text;
        text << in.rdbuf();
        std::string name(argv[i]);
        const size_t cut = name.find_last_of('/');
        if (cut != std::string::npos) name = name.substr(cut + 1);
        // A brush file must name at least one setting, or the pen using it could not be chosen.
        mp_engine engine;
        if (!engine.init() || !engine.load_brush_text(text.str().data(), text.str().size()))
            return fail(name + " names no brush setting");
        names.push_back(name);
        texts.push_back(text.str());
    }
    std::vector<mp_pack_file> files;
    for (size_t i = 0; i < names.size(); ++i)
        files.push_back({names[i].c_str(), texts[i].data(), static_cast<int>(texts[i].size())});
    if (!mp_pack_write(argv[0], files.data(), static_cast<int>(files.size())))
        return fail(std::string("cannot write the pack ") + argv[0]);
    return 0;
}

int paper(int argc, char** argv) {
    if (argc != 2) return fail("usage: penpack paper OUT.bmp KIND");
    dib* picture = paper_texture_render(std::atoi(argv[1]));
    if (!picture) return fail("unknown paper kind");
    const int ok = dib_save_bmp(argv[0], picture);
    dib_free(picture);
    return ok ? 0 : fail(std::string("cannot write ") + argv[0]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return pack(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "paper") == 0) return paper(argc - 2, argv + 2);
    return fail("usage: penpack pack OUT_BASE FILE.myb ... | penpack paper OUT.bmp KIND");
}
