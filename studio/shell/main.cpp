/*
 * The program's entry point, starting the CVyStudioApp application object.
 */
#include "studio/shell/studio_app.h"

wxIMPLEMENT_APP(CVyStudioApp);
