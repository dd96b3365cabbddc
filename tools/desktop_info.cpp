// Describes the desktop the probes measure, as GTK sees it on $DISPLAY, and the
// library versions they are built with. One "key: value" line each.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <wx/version.h>
#include <zint.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

static void printSetting(GtkSettings* settings, const char* label, const char* property)
{
    gchar* value = nullptr;
    g_object_get(settings, property, &value, nullptr);
    printf("%s: %s\n", label, value ? value : "(none)");
    g_free(value);
}

// Whether GTK finds theme `name` in its `variant` ("" for none, "dark"): built in, or
// a gtk.css (gtk-VARIANT.css) in one of the folders GTK looks in, for this GTK minor
// version or an earlier one.
static bool themeFound(const std::string& name, const std::string& variant)
{
    const std::string css = variant.empty() ? "gtk.css" : "gtk-" + variant + ".css";
    const std::string resource = "/org/gtk/libgtk/theme/" + name + "/" + css;
    if (g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr))
        return true;
    std::vector<std::string> folders = {std::string(g_get_user_data_dir()) + "/themes",
                                        std::string(g_get_home_dir()) + "/.themes"};
    for (const gchar* const* data = g_get_system_data_dirs(); *data; ++data)
        folders.push_back(std::string(*data) + "/themes");
    const char* prefix = g_getenv("GTK_DATA_PREFIX");
    folders.push_back(std::string(prefix && *prefix ? prefix : "/usr") + "/share/themes");
    for (const std::string& folder : folders)
        for (int minor = static_cast<int>(gtk_get_minor_version()); minor >= 0; minor -= 2) {
            const std::string path = folder + "/" + name + "/gtk-3." + std::to_string(minor) + "/" + css;
            if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
                return true;
        }
    return false;
}

// The theme GTK loads when asked for `name` in `variant`, as "NAME" or "NAME:VARIANT".
// It falls back without a word: a variant it does not find to the theme itself, a
// theme it does not find to Adwaita without any variant.
static std::string themeLoaded(const std::string& name, const std::string& variant)
{
    if (!variant.empty() && themeFound(name, variant))
        return name + ":" + variant;
    if (themeFound(name, ""))
        return name;
    return "Adwaita";
}

// Which fonts the programs see (the private display's "suite" or "system" fonts, or
// this desktop's), and every family with its font revision: another version of a
// font changes the numbers as much as another font does.
static void printFonts()
{
    const char* which = g_getenv("PRIVATE_DISPLAY_FONTS");
    std::map<std::string, std::set<std::string>> families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTVERSION, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        int revision = 0;
        char version[32] = "?";
        if (FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &revision) == FcResultMatch)
            snprintf(version, sizeof version, "%.4g", revision / 65536.0);
        families[reinterpret_cast<const char*>(family)].insert(version);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    printf("fonts: %s,", which && *which ? which : "this desktop's");
    const char* separator = " ";
    for (const auto& [family, versions] : families) {
        printf("%s%s", separator, family.c_str());
        const char* before = " ";
        for (const std::string& version : versions) {
            printf("%s%s", before, version.c_str());
            before = "/";
        }
        separator = ", ";
    }
    printf("\n");
}

// The release this runs on, from os-release: "debian-13 (Debian GNU/Linux 13 (trixie))",
// the name platforms.txt knows it by (ID-VERSION_ID) and the release's own name.
static void printPlatform()
{
    std::map<std::string, std::string> fields;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos || line[0] == '#')
                continue;
            std::string value = line.substr(equals + 1);
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            std::string plain;  // a backslash quotes the next character
            for (size_t i = 0; i < value.size(); ++i)
                if (value[i] != '\\' || ++i < value.size())
                    plain += value[i];
            fields[line.substr(0, equals)] = plain;
        }
        if (!fields.empty())
            break;
    }
    if (fields["ID"].empty()) {
        printf("platform: unknown (no os-release)\n");
        return;
    }
    std::string name = fields["ID"] + (fields["VERSION_ID"].empty() ? "" : "-" + fields["VERSION_ID"]);
    const std::string pretty = fields["PRETTY_NAME"].empty() ? fields["NAME"] : fields["PRETTY_NAME"];
    printf("platform: %s%s\n", name.c_str(), pretty.empty() ? "" : (" (" + pretty + ")").c_str());
}

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "desktop_info: cannot open the display\n");
        return 1;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    GtkSettings* settings = gtk_settings_get_default();

    GdkRectangle geometry{};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor)
        gdk_monitor_get_geometry(monitor, &geometry);
    printf("display: %s\n", gdk_display_get_name(display));
    // The monitor's geometry is in application pixels, what programs lay out on; the
    // X server's pixels are those times the scale.
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    printf("screen: %dx%d (device %dx%d)\n", geometry.width, geometry.height,
           geometry.width * scale, geometry.height * scale);
    const char* manager = GDK_IS_X11_SCREEN(screen) ? gdk_x11_screen_get_window_manager_name(screen)
                                                   : "unknown";
    printf("window manager: %s\n", manager);

    // The theme asked for (GTK_THEME wins over the settings), and the one GTK loaded.
    gchar* theme = nullptr;
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-theme-name", &theme, "gtk-application-prefer-dark-theme", &dark,
                 nullptr);
    const char* forced = g_getenv("GTK_THEME");
    std::string asked = theme && *theme ? theme : "Adwaita";
    std::string variant = dark ? "dark" : "";
    if (forced && *forced) {
        // GTK reads GTK_THEME as NAME[:VARIANT], the variant after the last colon.
        const std::string value = forced;
        const size_t colon = value.rfind(':');
        asked = value.substr(0, colon);
        variant = colon != std::string::npos ? value.substr(colon + 1) : "";
    }
    g_free(theme);
    const std::string shown = asked + (variant.empty() ? "" : ":" + variant);
    const std::string loaded = themeLoaded(asked, variant);
    if (loaded == shown)
        printf("gtk theme: %s%s\n", shown.c_str(), forced && *forced ? " (from GTK_THEME)" : "");
    else
        printf("gtk theme: %s (%s asks for %s, which GTK does not find)\n", loaded.c_str(),
               forced && *forced ? "GTK_THEME" : "the settings", shown.c_str());
    printSetting(settings, "font", "gtk-font-name");
    printSetting(settings, "icon theme", "gtk-icon-theme-name");
    printf("scale: %d\n", scale);
    gint dpi = 0;
    g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
    if (dpi > 0)
        printf("dpi: %.1f\n", dpi / 1024.0);
    else
        printf("dpi: default\n");

    printFonts();

    printPlatform();
    printf("wxWidgets: %s\n", wxVERSION_NUM_DOT_STRING);
    printf("GTK: %u.%u.%u\n", gtk_get_major_version(), gtk_get_minor_version(),
           gtk_get_micro_version());
    const int zint = ZBarcode_Version();
    printf("zint: %d.%d.%d\n", zint / 10000, zint / 100 % 100, zint % 100);
    return 0;
}
