// The receive and send options while lumi runs (options/optionset.h): set
// from the command line at start, from the words of lumi.txt at each
// connect, and from the window menu at any time. A change takes effect at
// once and is written back nowhere.
#pragma once
#include "options/optionset.h"

enum class optionkind { log, timestamps, hex, hexsend };

constexpr const char* defaultlog = "lumi.log";   // the menu's log when none was named

// Turns on every option o names (the log with o.logpath, which replaces an
// open log of another name); leaves the others as they are. Window thread.
void turnonoptions(const optionset& o);
// At each connect: the words after the port and the rate in lumi.txt, unless
// the command line named the port (lumi.txt is not read then). Window thread.
void connectoptions();
// From now on connectoptions reads nothing.
void ignoreconfigwords();

bool optionon(optionkind k);
// The menu: turns one option on or off. The log is opened with the last path
// named (defaultlog when none was) and reported in the status bar. Window
// thread.
void setoption(optionkind k, bool on);
