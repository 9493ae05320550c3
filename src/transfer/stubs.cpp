// Placeholder until file transfer lands.
#include "app/commands.h"
void sendfilebutton() {}
void stopsendbutton() {}
