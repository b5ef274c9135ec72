// A DLL of a stand-in product for the Wine test of a DLL that is missing (tests/wine/tried.sh):
// it only answers. A test tool, never shipped.
extern "C" __declspec(dllexport) int QuarloCoreAnswer() {
    return 42;
}
