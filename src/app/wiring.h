// lumi's own connection of the parts below the application to its window:
// the status bar, the drawing window, the editor and the serial port.
#pragma once

// Puts lumi's connections in place (statusio, windowio, serialio,
// transferio). Called when the main dialog is built; lumi-peer and tests that
// need other connections put theirs in place afterwards.
void wireapp();
