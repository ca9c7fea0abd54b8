// What makes the program start as light as a bare toolkit window: steps that
// change nothing on screen, only what the toolkit loads and when.
#pragma once

namespace startup_tuning {

// Before the toolkit starts: the program draws nothing with OpenGL, so GDK's
// probe for it (a tenth of a second and tens of MiB on a server with GLX) is
// turned off, unless the user set GDK_GL. RestoreGlSetting takes the setting
// out of the environment again once GDK has read it, so programs we start
// (the file manager) do not inherit it.
void TurnOffGlProbe();
void RestoreGlSetting();

// Before the toolkit starts: work that needs nothing of it, on a thread of
// its own, so it overlaps the toolkit's start instead of holding up the
// window: fontconfig's first parse of its configuration and caches, then
// the toolkit's table of languages, which the locale's first lookup would
// otherwise build. WaitForEarlyWork joins it; it is joined before the
// program sets its locale (RestoreGlSetting does).
void StartEarlyWork();
void WaitForEarlyWork();

// Once the toolkit runs, before the first window: with the default theme on
// an unscaled screen, the checked and mixed marks of radio buttons and check
// boxes come from the theme's own PNG images instead of rendering its SVG
// ones (so the SVG renderer is not loaded), to the same pixels on enabled
// marks and within one level of rounding on disabled ones. A theme the user
// chose is never touched: the rule goes when the theme changes and comes back
// only with the default theme.
void UseLightThemeMarks();

// Whether the rule of UseLightThemeMarks is in force now.
bool LightThemeMarksInUse();

}  // namespace startup_tuning
