// The demo run of LAUNCH.EXE under Wine, told in plain words.
//
//   demo.exe registered|not-registered|missing-folder --screenshot FILE.BMP [ARGUMENTS...]
//
// Registers a demo product in E:\PROD\DEMO (or leaves it unregistered, or registers a folder that
// does not exist), starts the launcher with the arguments, presses OK on any box it shows and
// tells what happened: which program started, in which folder, with which drive entry, and the
// launcher's exit code. It uses the kit's own pieces for starting and reading the launcher.
#include "launch.h"
#include "registry.h"
#include "console.h"

#include <cstdio>
#include <string>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on
bool Stopping() {
    return false;
}
} // namespace kit

// Where run.sh puts the launcher, the stand-in and the start folder.
#define DEMO_ROOT "C:\\launch-test"
#define DEMO_FOLDER "E:\\PROD\\DEMO"
#define GONE_FOLDER "E:\\PROD\\GONE"

int main(int argc, char **argv) {
    using namespace kit;
    std::string mode = argc > 1 ? argv[1] : "registered";
    std::wstring screenshot = argc > 3 ? Wide(argv[3]) : std::wstring();
    std::string commandLine = "LAUNCH.EXE";

    SetHelperFiles(L"" DEMO_ROOT "\\standin.exe", L"" DEMO_ROOT "\\record.txt");
    if (!PlaceStandin(DEMO_FOLDER "\\QUARLO.EXE") || !PlaceStandin(DEMO_FOLDER "\\EDITOR.EXE") ||
        !PlaceStandin(DEMO_ROOT "\\start\\SETUP1\\SETUP.EXE")) {
        std::printf("demo: cannot set up the demo product's folders (%s)\n",
                    ErrorText(GetLastError()).c_str());
        return 2;
    }
    RemoveFile(RecordFile());
    ForgetProduct();
    if (mode == "registered") {
        RegisterValue(REG_SZ, DEMO_FOLDER, sizeof DEMO_FOLDER);
        std::printf("The demo product is registered: HKLM\\%s, AppPath = \"%s\".\n", ProductKey,
                    DEMO_FOLDER);
    } else if (mode == "missing-folder") {
        RegisterValue(REG_SZ, GONE_FOLDER, sizeof GONE_FOLDER);
        std::printf("The demo product is registered with a folder that does not exist: AppPath = "
                    "\"%s\".\n",
                    GONE_FOLDER);
    } else if (mode == "not-registered") {
        std::printf("The demo product is not registered: HKLM\\%s does not exist.\n", ProductKey);
    } else {
        std::printf("demo: unknown mode %s\n", mode.c_str());
        return 2;
    }
    for (int i = 4; i < argc; i++) {
        commandLine += std::string(" ") + argv[i];
    }
    std::printf("Running %s\\bin\\LAUNCH.EXE in %s\\start with the command line [%s].\n", DEMO_ROOT,
                DEMO_ROOT, commandLine.c_str());

    BoxSeen box;
    LaunchEnd end = RunLaunchExe(DEMO_ROOT "\\bin\\LAUNCH.EXE", commandLine, DEMO_ROOT "\\start",
                                 &box, screenshot);
    if (end.kind != LaunchEnd::Ended) {
        std::printf("LAUNCH.EXE %s.\n", Describe(end).c_str());
        return 1;
    }
    StartRecord record = ReadRecord(box.boxes ? 800 : 5000);
    if (record.found) {
        std::string entries = record.entries;
        if (!entries.empty() && entries.back() == ';') {
            entries.pop_back(); // one entry, as it stands
        }
        std::printf("It started %s\n", record.program.c_str());
        std::printf("  in the folder     %s\n", record.directory.c_str());
        std::printf("  with drive entry  %s\n", entries.empty() ? "(none)" : entries.c_str());
        std::printf("  as command line   %s, show state %s (10 is SW_SHOWDEFAULT)\n",
                    record.commandLine.c_str(), record.show.c_str());
    } else {
        std::printf("It started no program.\n");
    }
    if (box.boxes) {
        std::printf("It showed the box \"%s\" with a %s icon and %s:\n", box.caption.c_str(),
                    box.stopIcon ? "stop" : "non-stop",
                    box.onlyOk ? "one button, OK" : "other buttons than OK alone");
        std::string text = box.text;
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 3) {
            text.replace(at, 1, "\n  ");
        }
        std::printf("  %s\n", text.c_str());
        std::printf("The demo pressed OK.\n");
    }
    std::printf("LAUNCH.EXE ended with %s.\n", Describe(end).c_str());
    ForgetProduct();
    return 0;
}
