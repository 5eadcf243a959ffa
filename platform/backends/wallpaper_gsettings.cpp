// The desktop wallpaper through the desktop's own settings (GSettings). The schema is looked up
// before anything is made from it: creating settings for a schema that is not installed would
// abort the program.
#include "platform/backends/backend.h"

#include <gio/gio.h>

namespace {

constexpr const char* background_schema = "org.gnome.desktop.background";
constexpr const char* picture_key = "picture-uri";
// Newer desktops keep a second picture for their dark style.
constexpr const char* dark_picture_key = "picture-uri-dark";

} // namespace

bool platform_gsettings_set_wallpaper(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, background_schema, TRUE);
    if (!schema) return false;
    bool ok = false;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri && g_settings_schema_has_key(schema, picture_key)) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        if (settings) {
            ok = g_settings_set_string(settings, picture_key, uri) != FALSE;
            if (ok && g_settings_schema_has_key(schema, dark_picture_key))
                g_settings_set_string(settings, dark_picture_key, uri);
            g_settings_sync();
            g_object_unref(settings);
        }
    }
    g_free(uri);
    g_settings_schema_unref(schema);
    return ok;
}
