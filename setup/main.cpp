/*
 * The program's entry hands its arguments to SetupMain, which runs the application.
 */
#include "multi_lang_setup.h"

wxIMPLEMENT_APP_NO_MAIN(MultiLangSetup);

int main(int argc, char** argv) { return SetupMain(argc, argv); }
