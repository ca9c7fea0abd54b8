// The factories of the 41 pages, one per page id. Each lives with its page
// class.
#pragma once

#include <cstdint>

// Declares one factory per page, each taking the page manager and the page id. The manager's page
// table pairs every id with its kind and one of these factories, and PageManager::CreatePage calls
// the factory of the id asked for. The caller owns the page returned: PageSet keeps it in the id's
// slot, and a null result marks that slot as failed, so the factory is not called for it again. A
// page built by a factory takes its panel, status widget, sync button, texts and tab from the
// manager through the layout_Page construction protocol.
class layout_Page;
class PageManager;

// Registered with kPageKindTime, so its page gets the Date Time tab, the "Date Time Updated" and
// "Custom Time Not Sync" texts, and a scroll step of 124.
layout_Page* CreateTimePage(const PageManager& m, std::uint16_t id);
layout_Page* CreateOptionPage(const PageManager& m, std::uint16_t id);

// Each of these is registered with kPageKindSettings: the Settings tab, the settings texts and a
// scroll step of 62, one option row per step.
layout_Page* CreateSettingsPageK47(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageK48(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageTRQ01(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageKTV85(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageMV6730(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageK53(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageTRW02(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageK48GEN(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageMV6915(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageTRQ03(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageKTV86(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageK54(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageLR2953(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageK54GEN(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageWEF580(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageTRQ04(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageSPYK53(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageSPYK54(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageLR2978(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageKTV86TRQ(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageWEF581(const PageManager& m, std::uint16_t id);
layout_Page* CreateSettingsPageDELVOR38C(const PageManager& m, std::uint16_t id);

// Each of these is registered with kPageKindProfiles: the same tab and texts as the settings
// pages, but a scroll step of 124, one profile row per step.
layout_Page* CreateProfilesPageK47(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageK48(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageKTV85(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageMV6730(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageK53(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageK48GEN(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageMV6915(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageKTV86(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageK54(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageLR2953(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageK54GEN(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageWEF580(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageSPYK53(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageSPYK54(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageLR2978(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageWEF581(const PageManager& m, std::uint16_t id);
layout_Page* CreateProfilesPageDELVOR38C(const PageManager& m, std::uint16_t id);
