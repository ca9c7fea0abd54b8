// The program's GUI font and the one rule by which its texts are measured
// and wrapped. The page layouts were drawn in pixels for a small dialog font
// (8 pt); GTK's default is larger, so the program sets its own font once at
// start-up for every control and dialog, and every page sizes its texts with
// the functions below.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxStaticText;
class wxWindow;

namespace gui_font {

// The default GUI font of the program. DejaVu Sans comes with every Debian
// system; CJK texts fall back to the system's CJK font at the same size.
inline constexpr char kFamily[] = "DejaVu Sans";
inline constexpr int kPointSize = 8;

// Makes family and size the default font of every control and dialog (GTK's
// gtk-font-name). Once, after the toolkit started and before any window.
void InstallProgramFont();

// The default GUI font, as the toolkit reports it.
wxFont DefaultGuiFont();
// Row captions, titles and headings: the default GUI font 1 pt larger, bold.
wxFont CaptionFont();

// A text as drawn in the font: its widest line by its lines' heights added.
// Mnemonic escapes are not taken out (pass the shown text).
wxSize TextExtent(const wxWindow* window, const wxString& text, const wxFont& font);

// Gives the text the font and its size in it. A static text created hidden
// keeps the size of the font it was created with, which would cut a bold one.
void FitText(wxStaticText* text, const wxFont& font);

// The text as it is when every line fits width in the font; else the text
// flowed anew as one paragraph onto lines no wider than width: words move
// whole (a word wider than width keeps a line of its own), a text without
// blanks (Chinese) breaks between characters, after a hyphen too.
wxString WrapText(const wxWindow* window, const wxString& text, const wxFont& font, int width);

// The size a control showing its label in its font needs: at least its
// current size, and room for the label's text.
wxSize LinkSize(const wxWindow* control);

// Width a radio button needs beside its label's text: the indicator and
// its spacing, as a radio button without label on the parent measures.
int RadioIndicatorWidth(wxWindow* parent);

// The size a radio button with that label takes on the parent. Measured once
// per label, on a button that is not checked: measuring a checked one makes
// GTK load the theme's check mark, a few milliseconds each time. Buttons
// created at this size are styled only when first shown, in the state they
// have then.
wxSize RadioSize(wxWindow* parent, const wxString& label);

// FitText, first wrapping the text's label to width when it is wider.
void FitTextWithin(wxStaticText* text, const wxFont& font, int width);

// A new static text on the parent (id wxID_ANY, name "staticText", at the
// parent's origin) in the state a text created at its default size is in
// after FitText (width 0) or FitTextWithin (width > 0) with the font; an
// invalid font stands for the text's own. Faster: the toolkit measures it
// once. Its best size is not kept.
wxStaticText* NewFittedText(wxWindow* parent, const wxString& label, const wxFont& font, int width = 0);

}  // namespace gui_font
