// Factories of the pages whose classes are not built yet: each makes a page
// of the right kind without controls. The file that builds a page class
// holds its factory; delete the matching line here when it lands.
#include <new>

#include "pages/app_pageSettings.h"
#include "pages/page_factories.h"
#include "pages/page_manager.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

// Built pages are hidden until shown; model pages start disabled.
template <typename Page>
layout_Page* Hidden(Page* page, bool disable) {
  if (page == nullptr) return nullptr;
  page->GetPanel()->Hide();
  if (disable) page->GetPanel()->Disable();
  return page;
}

[[maybe_unused]] layout_Page* NewPlaceholderPlainPage(const PageManager& m, std::uint16_t id) {
  return Hidden(new (std::nothrow) layout_Page(m, id), false);
}
[[maybe_unused]] layout_Page* NewPlaceholderSettingsPage(const PageManager& m, std::uint16_t id) {
  return Hidden(new (std::nothrow) app_pageSettings(m, id), true);
}
[[maybe_unused]] layout_Page* NewPlaceholderProfilesPage(const PageManager& m, std::uint16_t id) {
  return Hidden(new (std::nothrow) app_pageProfiles(m, id), true);
}

}  // namespace

