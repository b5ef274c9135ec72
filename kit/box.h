// What the launcher's "Launch Error" box is, read from the box itself whatever the language of
// the user interface and the display scaling: its text, caption, its buttons by their IDs, and
// its icon compared as an icon with the system's stop icon. And a picture of it.
#ifndef LAUNCH_KIT_BOX_H
#define LAUNCH_KIT_BOX_H

#include <windows.h>

#include <string>

namespace kit {

struct BoxSeen {
    int boxes = 0;         // how many message boxes the launcher showed
    std::string text;      // the first box's text (control 0xFFFF), ANSI bytes
    std::string caption;   // its caption
    int buttons = 0;       // how many buttons it has
    bool onlyOk = false;   // its one button is IDOK
    bool stopIcon = false; // its icon is the system's stop icon
    std::string iconHow;   // how the icon was compared, or why it could not be, for the report
    // The icon could be compared only as drawn, and the desktop is not visible: what was drawn
    // tells nothing, so the icon is not checked.
    bool iconUnchecked = false;
};

// Reads a box of another process (the launcher's) into *seen, counting it; only the first box
// counted is read.
void ReadBox(HWND box, BoxSeen *seen);

// Saves a picture of the window as a 24-bit BMP, drawn by the window itself (PrintWindow), so
// that another window over it, or the box being behind the console, does not matter. Where
// PrintWindow draws nothing (Wine), the window is raised and its own DC is read. *how, if
// given, says which way it was drawn, for the report.
bool SaveWindowPicture(HWND window, const std::wstring &path, std::string *how = nullptr);

} // namespace kit

#endif
