// Placeholder until the serial link lands.
#include "app/commands.h"
bool rs232open() { return false; }
void disconnectbutton() {}
