#include "platform/gui/gui_font.h"

#include <gtk/gtk.h>
#include <wx/arrstr.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

namespace gui_font {
namespace {

int LineWidth(const wxWindow* window, const wxString& line, const wxFont& font) {
  int w = 0;
  int h = 0;
  window->GetTextExtent(line, &w, &h, nullptr, nullptr, &font);
  return w;
}

// Whether a line may break after the character at i (between two
// ideographs, or at a blank).
bool IsIdeograph(wxUniChar c) {
  const unsigned v = c.GetValue();
  return (v >= 0x2E80 && v <= 0x9FFF) || (v >= 0xF900 && v <= 0xFAFF) || (v >= 0xFF00 && v <= 0xFFEF);
}

// One shown line broken into lines no wider than width.
void WrapLine(const wxWindow* window, const wxString& line, const wxFont& font, int width, wxArrayString& out) {
  wxString rest = line;
  while (!rest.empty() && LineWidth(window, rest, font) > width) {
    // The longest head that fits and ends at a break opportunity.
    std::size_t cut = 0;
    for (std::size_t i = 1; i < rest.length(); ++i) {
      const bool blank = rest[i] == ' ';
      const bool hyphen = rest[i - 1] == '-' && rest[i] != ' ';
      const bool ideograph = IsIdeograph(rest[i - 1]) || IsIdeograph(rest[i]);
      if (!blank && !hyphen && !ideograph) continue;
      if (LineWidth(window, rest.Left(i), font) > width) break;
      cut = i;
    }
    if (cut == 0) {
      // Nothing fits: the first word keeps a line of its own.
      const std::size_t blank = rest.find(' ');
      if (blank == wxString::npos) break;
      cut = blank;
    }
    out.Add(rest.Left(cut));
    rest = rest.Mid(cut);
    if (!rest.empty() && rest[0] == ' ') rest = rest.Mid(1);
  }
  out.Add(rest);
}

}  // namespace

void InstallProgramFont() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  const std::string name = std::string(kFamily) + " " + std::to_string(kPointSize);
  g_object_set(settings, "gtk-font-name", name.c_str(), nullptr);
}

wxFont DefaultGuiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

wxFont CaptionFont() {
  const wxFont gui = DefaultGuiFont();
  return wxFont(gui.GetPointSize() + 1, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false);
}

wxSize TextExtent(const wxWindow* window, const wxString& text, const wxFont& font) {
  int width = 0;
  int height = 0;
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    int w = 0;
    int h = 0;
    // An empty line is as high as any other.
    window->GetTextExtent(line.empty() ? wxString(" ") : line, &w, &h, nullptr, nullptr, &font);
    if (!line.empty()) width = std::max(width, w);
    height += h;
  }
  return wxSize(width, height);
}

void FitText(wxStaticText* text, const wxFont& font) {
  text->SetFont(font);
  const wxSize extent = TextExtent(text, text->GetLabelText(), font);
  const wxSize best = text->GetBestSize();
  text->SetSize(std::max(extent.x, best.x), std::max(extent.y, best.y));
}

wxString WrapText(const wxWindow* window, const wxString& text, const wxFont& font, int width) {
  const wxArrayString given = wxSplit(text, '\n', '\0');
  bool fits = true;
  for (const wxString& line : given) fits = fits && LineWidth(window, line, font) <= width;
  if (fits) return text;
  // The breaks were placed for another font: the text flows anew as one
  // paragraph, so no short line is left behind a wrapped one.
  wxString paragraph;
  for (const wxString& line : given) {
    if (line.empty()) continue;
    const bool joined = paragraph.empty() || paragraph.Last() == '-' || IsIdeograph(paragraph.Last()) ||
                        IsIdeograph(line[0]);
    if (!joined) paragraph += ' ';
    paragraph += line;
  }
  wxArrayString lines;
  WrapLine(window, paragraph, font, width, lines);
  return wxJoin(lines, '\n', '\0');
}

wxSize LinkSize(const wxWindow* control) {
  const wxSize text = TextExtent(control, control->GetLabel(), control->GetFont());
  const wxSize size = control->GetSize();
  return wxSize(std::max(size.x, text.x), std::max(size.y, text.y));
}

int RadioIndicatorWidth(wxWindow* parent) {
  // A single radio button joins no group of the parent's.
  auto* probe = new wxRadioButton(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
  const int width = probe->GetBestSize().x;
  probe->Destroy();
  return width;
}

namespace {

// Wraps the text's label to width when it is wider in the font; returns the
// extent of the label it then has.
wxSize WrapLabelWithin(wxStaticText* text, const wxFont& font, int width) {
  const wxSize extent = TextExtent(text, text->GetLabelText(), font);
  // GTK may round a line one pixel wider than measured.
  if (extent.x <= width - 2) return extent;
  // Labels here carry no mnemonics but the escaped ampersand.
  wxString shown = WrapText(text, text->GetLabelText(), font, width - 2);
  shown.Replace("&", "&&");
  text->SetLabel(shown);
  return TextExtent(text, text->GetLabelText(), font);
}

// What is measured once and kept until GTK's settings (font, theme) change.
struct Measured {
  wxFont ownFont;  // of a static text given none
  struct Fitted {
    wxString label;  // as shown, wrapped where it had to be
    wxSize size;
  };
  std::unordered_map<std::string, Fitted> fitted;
};

Measured& Kept() {
  static Measured kept;
  static bool watching = false;
  if (!watching) {
    if (GtkSettings* settings = gtk_settings_get_default()) {
      g_signal_connect(settings, "notify", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { kept = Measured(); }),
                       nullptr);
      watching = true;
    } else {
      kept = Measured();
    }
  }
  return kept;
}

// The font of a static text that was given none, as the toolkit reports it
// (which makes a label of its own to look).
wxFont OwnStaticTextFont() {
  Measured& kept = Kept();
  if (!kept.ownFont.IsOk()) kept.ownFont = wxStaticText::GetClassDefaultAttributes().font;
  return kept.ownFont;
}

}  // namespace

wxSize RadioSize(wxWindow* parent, const wxString& label) {
  static std::map<wxString, wxSize> sizes;
  const auto known = sizes.find(label);
  if (known != sizes.end()) return known->second;
  auto* probe = new wxPanel(parent, wxID_ANY);
  probe->Hide();
  const wxSize any(1, 1);
  new wxRadioButton(probe, wxID_ANY, label, wxDefaultPosition, any, wxRB_GROUP);
  auto* unchecked = new wxRadioButton(probe, wxID_ANY, label, wxDefaultPosition, any, 0);
  const wxSize size = unchecked->GetBestSize();
  probe->Destroy();
  sizes.emplace(label, size);
  return size;
}

void FitTextWithin(wxStaticText* text, const wxFont& font, int width) {
  text->SetFont(font);
  WrapLabelWithin(text, font, width);
  FitText(text, font);
}

wxStaticText* NewFittedText(wxWindow* parent, const wxString& label, const wxFont& font, int width) {
  // Created at a size of its own and not resizing to its label, the text is
  // measured by the toolkit once instead of at each step below.
  auto* text = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxSize(1, 1), wxST_NO_AUTORESIZE,
                                "staticText");
  text->SetMinSize(wxDefaultSize);
  const wxFont shownFont = font.IsOk() ? font : OwnStaticTextFont();
  // Pages repeat their labels ("Enable", "Disable", ...): the same text in
  // the same fonts at the same width comes out the same, so it is measured
  // once.
  std::string key = std::string(text->GetFont().GetNativeFontInfoDesc().utf8_str());
  key += '\n';
  key += font.IsOk() ? std::string(shownFont.GetNativeFontInfoDesc().utf8_str()) : std::string();
  key += '\n' + std::to_string(width) + '\n';
  key += label.utf8_str();
  auto& fitted = Kept().fitted;
  auto known = fitted.find(key);
  if (known == fitted.end()) {
    const wxSize extent =
        width > 0 ? WrapLabelWithin(text, shownFont, width) : TextExtent(text, text->GetLabelText(), shownFont);
    // Measured before the font is set: a text that measured itself when it
    // was created keeps measuring in that font until it is shown, so that is
    // the size FitText finds beside the text's extent in the font.
    const wxSize best = text->GetBestSize();
    known = fitted.emplace(key, Measured::Fitted{text->GetLabel(), wxSize(std::max(extent.x, best.x),
                                                                          std::max(extent.y, best.y))}).first;
  } else if (known->second.label != text->GetLabel()) {
    text->SetLabel(known->second.label);
  }
  // Its own font it shows without being given it.
  if (font.IsOk()) text->SetFont(shownFont);
  text->SetWindowStyleFlag(text->GetWindowStyleFlag() & ~wxST_NO_AUTORESIZE);
  text->SetSize(known->second.size);
  return text;
}

}  // namespace gui_font
