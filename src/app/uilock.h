// The one lock over the surface, its colour and pen, the views, the editor and
// the status panes. The window thread holds it while it handles an event or
// paints; other threads hold it around each call that draws or edits.
#pragma once
#include <mutex>

std::recursive_mutex& uilock();
using uiguard = std::lock_guard<std::recursive_mutex>;
