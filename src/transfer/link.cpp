#include "transfer/transfer.h"

// Nothing is connected until a program puts its own connection in place
// (lumi's application, lumi-peer, a test): a send ends at once, silently.
transferlink transferio = {};
