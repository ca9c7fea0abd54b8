// Program entry: the toolkit's own, creating the one wxMovraPlayback, with
// GDK's OpenGL probe off and the early work started before the toolkit.
#include "app/app.h"
#include "app/startup_tuning.h"

wxIMPLEMENT_APP_NO_MAIN(wxMovraPlayback);

int main(int argc, char** argv) {
  startup_tuning::TurnOffGlProbe();
  startup_tuning::StartEarlyWork();
  return wxEntry(argc, argv);
}
