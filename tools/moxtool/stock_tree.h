#pragma once
// The stock tree for the commands that play what the program paints (macros): found as the
// program finds it, "share/mox" beside the folder of the running executable, and handed to
// everything that reads resources by short name, as the program's start-up hands its trees:
// the environment's two bases, the pens (brush pack, tips, textures) and the libraries
// (character sets, animations). The stock tree serves as the user's tree too, so that what is
// played depends on nothing of the user's. Nothing is written into it: the libraries get no
// path to write to.
#include "library_formats/library_paths.h"
#include "paint/pen/pen_resources.h"
#include "platform/utf8_text.h"
#include "program/paths.h"
#include "shell/startup/env_init.h"

#include <string>

namespace moxtool_doc {

class stock_tree {
public:
    stock_tree() {
        char module_folder[RESOURCE_PATH_SIZE];
        get_module_folder(module_folder, nullptr);
        char base[RESOURCE_PATH_SIZE];
        find_cd_base(module_folder, base, sizeof base);
        stock() = base;
        utf8_copy_bounded(g_env.install_path, base, sizeof g_env.install_path);
        utf8_copy_bounded(g_env.cd_path, base, sizeof g_env.cd_path);
        pen_set_resource_resolver(resolve);
        library_set_paths(resolve, nullptr);
    }
    ~stock_tree() {
        library_set_paths(nullptr, nullptr);
        pen_set_resource_resolver(nullptr);
        g_env.install_path[0] = g_env.cd_path[0] = 0;
        stock().clear();
    }
    stock_tree(const stock_tree&) = delete;
    stock_tree& operator=(const stock_tree&) = delete;

    // False when the executable's folder could not be told.
    bool found() const { return !stock().empty(); }
    const std::string& path() const { return stock(); }

private:
    static std::string& stock() {
        static std::string base;
        return base;
    }
    static void resolve(char* out, const char* short_name) {
        resolve_resource_path(stock().c_str(), nullptr, out, short_name, stock().c_str());
    }
};

} // namespace moxtool_doc
