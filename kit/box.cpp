// The launcher's box as it is, read from the box's own windows (see box.h).
#include "box.h"

#include "files.h"
#include "machine_facts.h"
#include "owners.h"
#include "console.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

namespace {

// PrintWindow's flag for windows drawn by DirectX as well (Windows 8.1 and later); older Windows
// refuse it, and the box is then printed without it.
constexpr UINT RenderFullContent = 0x00000002;

// How long a message to the launcher's box may take before the box counts as hung.
constexpr UINT ReplyLimitMs = 5000;

// A picture as 0x00RRGGBB pixels, row by row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// A 32-bit DIB section selected into a memory DC of its own, for drawing into.
class Canvas {
  public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc_.reset(CreateCompatibleDC(nullptr));
        if (bitmap_ && dc_) {
            bits_ = static_cast<uint32_t *>(bits);
            old_ = SelectObject(dc_.get(), bitmap_.get());
        }
    }
    ~Canvas() {
        if (old_) {
            SelectObject(dc_.get(), old_);
        }
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    bool Ready() const {
        return bits_ != nullptr;
    }
    HDC Dc() const {
        return dc_.get();
    }
    void Fill(uint32_t colour) {
        std::fill(bits_, bits_ + Count(), colour);
    }
    Picture Take() const {
        GdiFlush();
        Picture picture{width_, height_, std::vector<uint32_t>(bits_, bits_ + Count())};
        for (auto &pixel : picture.pixels) {
            pixel &= 0xFFFFFF;
        }
        return picture;
    }

  private:
    size_t Count() const {
        return static_cast<size_t>(width_) * static_cast<size_t>(height_);
    }
    int width_, height_;
    UniqueGdi bitmap_;
    UniqueDc dc_;
    HGDIOBJ old_ = nullptr;
    uint32_t *bits_ = nullptr;
};

// For as long as it lives, this thread measures and draws in the DPI awareness of the window,
// so that sizes and pictures are the window's own: at 150 % a DPI-unaware box is measured and
// printed at its own 96-DPI size, which the system only stretches on the screen. Windows 10
// 1607 and later; before, the awareness is the process's, the kit's and the launcher's alike.
class SameDpiAs {
  public:
    explicit SameDpiAs(HWND window) {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        auto ofWindow = reinterpret_cast<DPI_AWARENESS_CONTEXT(WINAPI *)(HWND)>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
        set_ = reinterpret_cast<DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT)>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
        if (ofWindow && set_) {
            DPI_AWARENESS_CONTEXT context = ofWindow(window);
            old_ = context ? set_(context) : nullptr;
        }
    }
    ~SameDpiAs() {
        if (old_) {
            set_(old_);
        }
    }
    SameDpiAs(const SameDpiAs &) = delete;
    SameDpiAs &operator=(const SameDpiAs &) = delete;

  private:
    DPI_AWARENESS_CONTEXT(WINAPI *set_)(DPI_AWARENESS_CONTEXT) = nullptr;
    DPI_AWARENESS_CONTEXT old_ = nullptr;
};

LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, ReplyLimitMs,
                             &result)) {
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// The text of a window of another process, ANSI bytes. GetWindowText reads only captions there,
// so the window is asked (WM_GETTEXT).
std::string TextOf(HWND window) {
    if (!window) {
        return "";
    }
    auto length = static_cast<size_t>(Ask(window, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    auto copied = static_cast<size_t>(
        Ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(copied, length));
    return text;
}

RECT RectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The window as it draws itself. PrintWindow has the window draw into a DC of ours, whatever
// covers it on the screen. Wine's PrintWindow only sends WM_PRINT with our DC, a handle that
// means nothing in the window's process, so nothing is drawn; then the window's own DC is read,
// which under Wine gives what the display shows of the window.
Picture Draw(HWND window, std::string *how) {
    RECT rect = RectOf(window);
    Canvas canvas(rect.right - rect.left, rect.bottom - rect.top);
    if (rect.right <= rect.left || rect.bottom <= rect.top || !canvas.Ready()) {
        *how = "no picture: the window has no size or no bitmap could be made";
        return {};
    }
    // A colour that PrintWindow overwrites when it draws anything at all.
    constexpr uint32_t Untouched = 0x00FF00FF;
    canvas.Fill(Untouched);
    if (!PrintWindow(window, canvas.Dc(), RenderFullContent)) {
        PrintWindow(window, canvas.Dc(), 0);
    }
    Picture picture = canvas.Take();
    for (uint32_t pixel : picture.pixels) {
        if (pixel != Untouched) {
            *how = "PrintWindow";
            return picture;
        }
    }
    // The window is raised and redrawn first, as it may lie behind the console.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Ask(window, WM_NULL, 0, 0);
    WindowDc dc(window);
    if (dc.get() &&
        BitBlt(canvas.Dc(), 0, 0, picture.width, picture.height, dc.get(), 0, 0, SRCCOPY)) {
        *how = "the window's own DC, raised (PrintWindow drew nothing)";
        return canvas.Take();
    }
    *how = "no picture: PrintWindow drew nothing and the window's DC could not be read";
    return {};
}

// The pixels of a bitmap at its own size, 32 bits each, row by row from the top.
std::vector<uint32_t> BitsOf(HBITMAP bitmap, int width, int height) {
    std::vector<uint32_t> bits(static_cast<size_t>(width) * static_cast<size_t>(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    UniqueDc dc(CreateCompatibleDC(nullptr));
    if (!dc || GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(height), bits.data(), &info,
                         DIB_RGB_COLORS) != height) {
        return {};
    }
    return bits;
}

// An icon's own bits: its colour bitmap (none for a monochrome icon) and its mask (for a
// monochrome icon, the AND mask above the XOR mask).
struct IconBits {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colour, mask;
};

// False, with GetLastError, when the icon cannot be read in this process.
bool ReadIcon(HICON icon, IconBits *bits) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) {
        return false;
    }
    UniqueGdi colour(info.hbmColor), mask(info.hbmMask);
    BITMAP shape{};
    if (!GetObjectW(info.hbmMask, sizeof shape, &shape)) {
        return false;
    }
    bits->width = shape.bmWidth;
    bits->height = colour ? shape.bmHeight : shape.bmHeight / 2;
    bits->mask = BitsOf(info.hbmMask, shape.bmWidth, shape.bmHeight);
    if (colour) {
        bits->colour = BitsOf(info.hbmColor, bits->width, bits->height);
    }
    return !bits->mask.empty() && (!colour || !bits->colour.empty());
}

// How many pixels differ by more than a shade in any byte (colour and alpha).
size_t Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                         static_cast<int>((b[i] >> shift) & 0xFF)) > 8) {
                differing++;
                break;
            }
        }
    }
    return differing;
}

std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The system's stop icon at a size, made again from its resource: a shared icon loaded at
// another size may come back at the size already loaded.
UniqueIcon StopIcon(int width, int height) {
    return UniqueIcon(static_cast<HICON>(
        CopyImage(LoadIconA(nullptr, IDI_HAND), IMAGE_ICON, width, height, LR_COPYFROMRESOURCE)));
}

// Compares the box's icon with the system's stop icon by their bits, at the box's icon's size.
void CompareIcons(const IconBits &shown, BoxSeen *seen) {
    IconBits stop;
    UniqueIcon icon = StopIcon(shown.width, shown.height);
    if (!icon) {
        DWORD error = GetLastError(); // CopyImage's, before anything else can change it
        seen->iconHow = "the system's stop icon could not be loaded at " +
                        Size(shown.width, shown.height) + ": " + ErrorText(error);
        return;
    }
    // GetObject and GetDIBits give no error code of their own.
    if (!ReadIcon(icon.get(), &stop)) {
        seen->iconHow = "the bits of the system's stop icon could not be read at " +
                        Size(shown.width, shown.height);
        return;
    }
    if (stop.width != shown.width || stop.height != shown.height) {
        seen->iconHow = "the box's icon is " + Size(shown.width, shown.height) +
                        ", the system's stop icon came as " + Size(stop.width, stop.height);
        return;
    }
    size_t pixels = shown.mask.size() + shown.colour.size();
    size_t differing = Differing(shown.mask, stop.mask) + Differing(shown.colour, stop.colour);
    if (shown.colour.size() != stop.colour.size()) {
        differing = pixels; // a colour icon against a monochrome one
    }
    seen->stopIcon = differing * 20 <= pixels;
    seen->iconHow = "by its bits against the system's stop icon, both " +
                    Size(shown.width, shown.height) + ": " + std::to_string(differing) + " of " +
                    std::to_string(pixels) + " pixels differ";
}

// When the icon handle cannot be used here: the icon control as the box draws it, against the
// system's stop icon drawn at the control's size on the colour of the control's corner.
void CompareDrawnIcon(HWND box, HWND control, BoxSeen *seen) {
    std::string how;
    Picture drawn = Draw(box, &how);
    seen->iconHow += "; compared as the box draws it, by " + how;
    RECT boxRect = RectOf(box), rect = RectOf(control);
    int left = rect.left - boxRect.left, top = rect.top - boxRect.top;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (drawn.pixels.empty() || width <= 0 || height <= 0 || left < 0 || top < 0 ||
        left + width > drawn.width || top + height > drawn.height) {
        return;
    }
    std::vector<uint32_t> shown;
    for (int y = top; y < top + height; y++) {
        auto row = drawn.pixels.begin() + static_cast<ptrdiff_t>(y) * drawn.width;
        shown.insert(shown.end(), row + left, row + left + width);
    }
    Canvas canvas(width, height);
    if (!canvas.Ready()) {
        return;
    }
    uint32_t corner = shown[0];
    canvas.Fill(corner);
    if (!DrawIconEx(canvas.Dc(), 0, 0, StopIcon(width, height).get(), width, height, 0, nullptr,
                    DI_NORMAL)) {
        seen->iconHow += "; the system's stop icon could not be drawn";
        return;
    }
    size_t differing = Differing(shown, canvas.Take().pixels);
    seen->stopIcon = differing * 10 <= shown.size();
    seen->iconHow += ", against the system's stop icon drawn " + Size(width, height) + ": " +
                     std::to_string(differing) + " of " + std::to_string(shown.size()) +
                     " pixels differ";
}

void ReadIconControl(HWND box, HWND control, BoxSeen *seen) {
    auto icon = reinterpret_cast<HICON>(Ask(control, STM_GETICON, 0, 0));
    if (!icon) {
        icon = reinterpret_cast<HICON>(Ask(control, STM_GETIMAGE, IMAGE_ICON, 0));
    }
    if (!icon) {
        seen->iconHow = "its icon control holds no icon";
        return;
    }
    if (icon == LoadIconA(nullptr, IDI_HAND)) {
        seen->stopIcon = true;
        seen->iconHow = "its icon is the system's stop icon itself (the same handle)";
        return;
    }
    IconBits shown;
    if (ReadIcon(icon, &shown)) {
        CompareIcons(shown, seen);
        return;
    }
    seen->iconHow =
        "its icon handle cannot be read here (GetIconInfo: " + ErrorText(GetLastError()) + ")";
    if (!ReadDesktop().visible) {
        seen->iconUnchecked = true;
        seen->iconHow += "; not compared as drawn: this desktop is not visible";
        return;
    }
    CompareDrawnIcon(box, control, seen);
}

struct Controls {
    int okButtons = 0;
    HWND icon = nullptr;
    BoxSeen *seen;
};

BOOL CALLBACK ReadControl(HWND control, LPARAM data) {
    auto *controls = reinterpret_cast<Controls *>(data);
    char name[64] = "";
    GetClassNameA(control, name, sizeof name);
    if (lstrcmpiA(name, "Button") == 0) {
        controls->seen->buttons++;
        controls->okButtons += GetDlgCtrlID(control) == IDOK;
    } else if (lstrcmpiA(name, "Static") == 0 && !controls->icon &&
               (GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        controls->icon = control;
    }
    return TRUE;
}

bool WriteBmp(const Picture &picture, const std::wstring &path) {
    // 24-bit rows, bottom row first, each padded to four bytes.
    size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t{3};
    std::vector<unsigned char> rows(stride * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; y++) {
        unsigned char *out = &rows[stride * static_cast<size_t>(picture.height - 1 - y)];
        for (int x = 0; x < picture.width; x++) {
            uint32_t pixel = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            *out++ = pixel & 0xFF;
            *out++ = (pixel >> 8) & 0xFF;
            *out++ = (pixel >> 16) & 0xFF;
        }
    }
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = picture.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(rows.size());
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = header.bfOffBits + info.biSizeImage;

    std::string file(reinterpret_cast<const char *>(&header), sizeof header);
    file.append(reinterpret_cast<const char *>(&info), sizeof info);
    file.append(reinterpret_cast<const char *>(rows.data()), rows.size());
    return WriteWholeFile(path, file) == ERROR_SUCCESS;
}

} // namespace

void ReadBox(HWND box, BoxSeen *seen) {
    if (++seen->boxes > 1) {
        return;
    }
    SameDpiAs dpi(box);
    seen->text = TextOf(GetDlgItem(box, 0xFFFF));
    seen->caption = TextOf(box);
    Controls controls{0, nullptr, seen};
    EnumChildWindows(box, ReadControl, reinterpret_cast<LPARAM>(&controls));
    // The buttons are told by their IDs: their texts are in the language of the system's user
    // interface ("OK", "确定", "확인").
    seen->onlyOk = seen->buttons == 1 && controls.okButtons == 1;
    if (controls.icon) {
        ReadIconControl(box, controls.icon, seen);
    } else {
        seen->iconHow = "it has no icon control";
    }
}

bool SaveWindowPicture(HWND window, const std::wstring &path, std::string *how) {
    SameDpiAs dpi(window);
    std::string way;
    Picture picture = Draw(window, &way);
    if (how) {
        *how = way;
    }
    return !picture.pixels.empty() && WriteBmp(picture, path);
}

} // namespace kit
