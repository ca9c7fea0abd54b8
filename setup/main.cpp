#include "multi_lang_setup.h"

wxIMPLEMENT_APP(MultiLangSetup);
