/*
 * Builds the fixed language table from literals decoded explicitly as UTF-8. Each row after
 * English adds an installer property that names the transform file for its locale inside the
 * package.
 */
#include "language_entry.h"

std::vector<LanguageEntry> SetupLanguages() {
  return {
      {wxString::FromUTF8("English"), wxString::FromUTF8("Installation in progress..."), wxString()},
      {wxString::FromUTF8("繁體中文"), wxString::FromUTF8("安裝進行中..."),
       wxString::FromUTF8(" TRANSFORMS=\":zh-tw.mst\"")},
      {wxString::FromUTF8("简体中文"), wxString::FromUTF8("安装进行中..."),
       wxString::FromUTF8(" TRANSFORMS=\":zh-cn.mst\"")},
      {wxString::FromUTF8("Deutsch"), wxString::FromUTF8("laufende Installation..."),
       wxString::FromUTF8(" TRANSFORMS=\":de-de.mst\"")},
      {wxString::FromUTF8("Français"), wxString::FromUTF8("installation en cours..."),
       wxString::FromUTF8(" TRANSFORMS=\":fr-fr.mst\"")},
      {wxString::FromUTF8("Italiano"), wxString::FromUTF8("Installazione in corso..."),
       wxString::FromUTF8(" TRANSFORMS=\":it-it.mst\"")},
  };
}
