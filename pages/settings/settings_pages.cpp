/*
 * Gives each model's Settings page a factory of one shape, taking the page manager and the page id
 * and returning the new page as a layout_Page pointer. Every factory goes through NewSettingsPage,
 * which allocates with nothrow new: running out of memory yields null instead of std::bad_alloc.
 * The page's constructor still runs in full and builds its rows there. If the constructor throws,
 * the memory is released and the exception reaches the caller. The factories differ only in the
 * page class they name, and that class fixes both the layout and byte 14.
 */
#include "pages/settings/settings_pages.h"

#include <new>

#include "pages/page_factories.h"

namespace {

// Null when the allocation fails; what the builder throws goes on.
template <typename Page>
layout_Page* NewSettingsPage(const PageManager& m, std::uint16_t id) {
  // The page converts to layout_Page* without a cast, so each Page must derive from it; a class
  // that does not fails to compile here.
  return new (std::nothrow) Page(m, id);
}

}  // namespace

// Each factory is tied to one model. Calling the wrong one still builds a working page, but that
// page writes another model's byte 14, so the function name and the class must match.
layout_Page* CreateSettingsPageK47(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsK47>(m, id); }
layout_Page* CreateSettingsPageK48(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsK48>(m, id); }
layout_Page* CreateSettingsPageTRQ01(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsTRQ01>(m, id); }
layout_Page* CreateSettingsPageKTV85(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsKTV85>(m, id); }
layout_Page* CreateSettingsPageMV6730(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsMV6730>(m, id); }
layout_Page* CreateSettingsPageK53(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsK53>(m, id); }
layout_Page* CreateSettingsPageTRW02(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsTRW02>(m, id); }
layout_Page* CreateSettingsPageK48GEN(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsK48GEN>(m, id); }
layout_Page* CreateSettingsPageMV6915(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsMV6915>(m, id); }
layout_Page* CreateSettingsPageTRQ03(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsTRQ03>(m, id); }
layout_Page* CreateSettingsPageKTV86(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsKTV86>(m, id); }
layout_Page* CreateSettingsPageK54(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsK54>(m, id); }
layout_Page* CreateSettingsPageLR2953(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsLR2953>(m, id); }
layout_Page* CreateSettingsPageK54GEN(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsK54GEN>(m, id); }
layout_Page* CreateSettingsPageWEF580(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsWEF580>(m, id); }
// This builds a page with the same rows and fixed bytes as the TRQ03 factory's; only the byte 14
// passed through the class differs.
layout_Page* CreateSettingsPageTRQ04(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsTRQ04>(m, id); }
layout_Page* CreateSettingsPageSPYK53(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsSPYK53>(m, id); }
layout_Page* CreateSettingsPageSPYK54(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsSPYK54>(m, id); }
layout_Page* CreateSettingsPageLR2978(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsLR2978>(m, id); }
layout_Page* CreateSettingsPageKTV86TRQ(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsKTV86TRQ>(m, id); }
layout_Page* CreateSettingsPageWEF581(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsWEF581>(m, id); }
layout_Page* CreateSettingsPageDELVOR38C(const PageManager& m, std::uint16_t id) { return NewSettingsPage<app_pageSettingsDELVOR38C>(m, id); }
