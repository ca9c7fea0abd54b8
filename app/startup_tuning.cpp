#include "app/startup_tuning.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <wx/intl.h>

#include <clocale>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace startup_tuning {
namespace {

constexpr char kGlVariable[] = "GDK_GL";
bool glSetByUs = false;

std::thread earlyThread;

// The default theme's own marks, as its rules name them, minus the SVG
// alternatives. The order is the theme's: a mark both checked and mixed
// shows the dash. On disabled marks the colour is translucent, which the two
// kinds of image round differently, by at most one level in a few pixels.
constexpr char kMarkRules[] =
    "check:checked { -gtk-icon-source: -gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/"
    "Adwaita/assets/check-symbolic.symbolic.png\")); }\n"
    "check:indeterminate { -gtk-icon-source: -gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/"
    "Adwaita/assets/dash-symbolic.symbolic.png\")); }\n"
    "radio:checked { -gtk-icon-source: -gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/"
    "Adwaita/assets/bullet-symbolic.symbolic.png\")); }\n"
    "radio:indeterminate { -gtk-icon-source: -gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/"
    "Adwaita/assets/dash-symbolic.symbolic.png\")); }\n";

constexpr char kDefaultTheme[] = "Adwaita";

GtkCssProvider* markProvider = nullptr;
bool markProviderAdded = false;

// The theme GTK uses: GTK_THEME (name, or name:variant) over the setting.
bool DefaultThemeInUse(GtkSettings* settings) {
  const char* forced = std::getenv("GTK_THEME");
  if (forced != nullptr && forced[0] != '\0') {
    // Both variants of the default theme name the same marks.
    return std::strcmp(forced, kDefaultTheme) == 0 || std::strcmp(forced, "Adwaita:dark") == 0;
  }
  gchar* name = nullptr;
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  const bool isDefault = name == nullptr || name[0] == '\0' || std::strcmp(name, kDefaultTheme) == 0;
  g_free(name);
  return isDefault;
}

// The PNG images are drawn for one device pixel per pixel; on a scaled screen
// the SVG ones are sharper, so they stay.
bool UnscaledScreen() {
  GdkWindow* root = gdk_get_default_root_window();
  return root != nullptr && gdk_window_get_scale_factor(root) == 1;
}

void FollowTheme(GtkSettings* settings) {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr || markProvider == nullptr) return;
  const bool wanted = DefaultThemeInUse(settings) && UnscaledScreen();
  if (wanted == markProviderAdded) return;
  if (wanted) {
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(markProvider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  } else {
    gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(markProvider));
  }
  markProviderAdded = wanted;
}

void OnThemeChanged(GObject* settings, GParamSpec*, gpointer) { FollowTheme(GTK_SETTINGS(settings)); }

}  // namespace

void TurnOffGlProbe() {
  if (std::getenv(kGlVariable) != nullptr) return;  // the user's choice
  glSetByUs = setenv(kGlVariable, "disable", 0) == 0;
}

void RestoreGlSetting() {
  // The early thread reads the environment while it starts.
  WaitForEarlyWork();
  if (glSetByUs) unsetenv(kGlVariable);
  glSetByUs = false;
}

void StartEarlyWork() {
  if (earlyThread.joinable()) return;
  try {
    earlyThread = std::thread([] {
      FcInit();
      // The table's texts are converted in the locale the program has until
      // it sets its own, "C"; the thread's own copy of it cannot change under
      // it whatever the other thread does.
      const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
      const locale_t before = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
      wxLocale::FindLanguageInfo("en_US");
      if (c != static_cast<locale_t>(0)) {
        uselocale(before);
        freelocale(c);
      }
    });
  } catch (...) {
    // Without a thread the first text measurement and the first locale
    // lookup do this work, as always.
  }
}

void WaitForEarlyWork() {
  if (earlyThread.joinable()) earlyThread.join();
}

void UseLightThemeMarks() {
  if (markProvider != nullptr) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  markProvider = gtk_css_provider_new();
  if (!gtk_css_provider_load_from_data(markProvider, kMarkRules, -1, nullptr)) {
    g_object_unref(markProvider);
    markProvider = nullptr;
    return;
  }
  FollowTheme(settings);
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(OnThemeChanged), nullptr);
}

bool LightThemeMarksInUse() { return markProviderAdded; }

}  // namespace startup_tuning
