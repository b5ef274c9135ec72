// A DLL of a stand-in product that carries its own manifest (resource 2,
// ISOLATIONAWARE_MANIFEST_RESOURCE_ID) for the Wine test of a DLL found through it
// (tests/wine/tried.sh): the manifest names the private assembly Talvox.QuarloCore, whose folder
// beside the DLL holds QUARLOCORE.DLL, and it answers with QUARLOCORE.DLL's answer. A test tool,
// never shipped.
extern "C" __declspec(dllimport) int QuarloCoreAnswer();

extern "C" __declspec(dllexport) int QuarloMidAnswer() {
    return QuarloCoreAnswer();
}
