#include "document/core/CommandTable.h"

#include <algorithm>
#include <array>
#include <string>

namespace ravlo {
namespace {

using R = RunMode;
using E = EnableRule;

constexpr Command kCommands[] = {
    // File
    {57600, "&New\tCtrl+N", R::Program, E::Always, "document-new"},
    {57601, "&Open...\tCtrl+O", R::Program, E::Always, "document-open"},
    {57602, "&Close", R::Program, E::ActiveDocument, "document-close"},
    {57603, "&Save\tCtrl+S", R::Show, E::Standard, "document-save"},
    {57604, "Save &As...", R::Show, E::Standard, "document-save-as"},
    {57607, "&Print...\tCtrl+P", R::Show, E::Standard, "document-print"},
    {57606, "P&rint Setup...", R::Program, E::Always, "document-page-setup"},
    {57665, "E&xit", R::Program, E::Always, "application-exit"},
    // Edit
    {57643, "&Undo\tCtrl+Z", R::InPlace, E::Undo, "edit-undo", "Alt+Backspace"},
    {57644, "Redo\tCtrl+Y", R::InPlace, E::Redo, "edit-redo"},
    {57634, "&Copy\tCtrl+C", R::Show, E::Standard, "edit-copy"},
    {57637, "Paste", R::Program, E::Always, "edit-paste"},
    {33051, "&PasteTo\tCtrl+V", R::State, E::Standard, ":/icons/paste-to"},
    {32776, "Duplicate\tCtrl+D", R::NewImage, E::Standard, "edit-copy"},
    {32789, "Capture...", R::Program, E::Always, ":/icons/capture"},
    {32824, "Select Source...", R::Program, E::Always, nullptr},
    {32825, "Acquire...", R::Program, E::Always, "scanner"},
    // View
    {59392, "&Tool Bar", R::Program, E::Always, nullptr, nullptr, true},
    {33057, "C&md Bar", R::Program, E::Always, nullptr, nullptr, true},
    {33055, "&Paint Tool", R::Program, E::Always, nullptr, nullptr, true},
    {33054, "&Color Pane", R::Program, E::Always, nullptr, nullptr, true},
    {33056, "&Status Bar", R::Program, E::Always, nullptr, nullptr, true},
    {32876, "Histogram", R::Program, E::Always, ":/icons/histogram", nullptr, true},
    {32786, "Zoom In\t+", R::State, E::ZoomIn, "zoom-in", "Ctrl++"},
    {32787, "Zoom Out\t-", R::State, E::ZoomOut, "zoom-out", "Ctrl+-"},
    {32788, "Normal Viewing (1:1)\t/", R::State, E::ZoomNormal, "zoom-original"},
    {32771, "Str&etch mode", R::State, E::ViewMode, "zoom-fit-best", nullptr, true},
    {32919, "Smooth", R::State, E::ViewMode, nullptr, nullptr, true},
    {32872, "Full Screen", R::Program, E::Always, "view-fullscreen", nullptr, true},
    {32846, "Default", R::Program, E::Always, nullptr, nullptr, true},
    {32847, "XP", R::Program, E::Always, nullptr, nullptr, true},
    {33029, "Previous Frame", R::State, E::Frames, "go-previous", "PgUp"},
    {33030, "Next Frame", R::State, E::Frames, "go-next", "PgDown"},
    {33033, "Play Animation", R::State, E::Frames, "media-playback-start", nullptr, true},
    // Image
    {33050, "Recognize", R::Show, E::Standard, ":/icons/recognize"},
    {32772, "&Ellipse transform", R::InPlace, E::Standard},
    {32774, "Mirror", R::Worker, E::Standard, "object-flip-horizontal"},
    {32775, "Flip", R::Worker, E::Standard, "object-flip-vertical"},
    {32855, "Rotate Left", R::Worker, E::Standard, "object-rotate-left"},
    {32856, "Rotate Right", R::Worker, E::Standard, "object-rotate-right"},
    {32779, "Rotate...", R::Worker, E::Standard, ":/icons/rotate"},
    {32794, "Resample...", R::Worker, E::Standard, ":/icons/resample"},
    {32993, "Canvas Size...", R::Worker, E::Standard},
    {32915, "Skew...", R::Worker, E::Standard},
    {32848, "Crop", R::InPlace, E::Selection, ":/icons/crop"},
    {32997, "Remove Selection", R::State, E::Selection, "edit-select-none"},
    {32792, "Set Transparency... (click)", R::State, E::Standard},
    {32793, "Remove Transparency", R::InPlace, E::TransIndex},
    {32937, "Get Transparency Mask", R::NewImage, E::TransIndexOrAlpha},
    {32851, "Opacity...", R::InPlace, E::Standard},
    {32850, "Remove", R::InPlace, E::Alpha},
    {32885, "Split", R::NewImage, E::Alpha},
    {32854, "Strip", R::InPlace, E::AlphaOrAlphaPalette},
    {32852, "Invert", R::InPlace, E::Alpha},
    {32853, "Toggle Alpha Palette ", R::InPlace, E::AlphaPalette},
    {32888, "Create from lightness", R::InPlaceNoUndo, E::Standard},
    {32797, "Options...", R::Show, E::Always, "preferences-system"},
    // Colors
    {32777, "Negative", R::Worker, E::Standard, ":/icons/negative"},
    {32778, "Gray Scale", R::Worker, E::Standard, ":/icons/grayscale"},
    {32798, "Dither...", R::Worker, E::Standard},
    {32799, "Threshold...", R::Worker, E::Standard, ":/icons/threshold"},
    {33026, "Adaptive Threshold", R::Worker, E::Standard},
    {32808, "Colorize...", R::Worker, E::Standard, ":/icons/colorize"},
    {32863, "Gamma...", R::Worker, E::Standard, ":/icons/gamma"},
    {32803, "Pseudo Colors", R::InPlace, E::Standard},
    {32809, "Lighten", R::Worker, E::Standard, ":/icons/lighten"},
    {32810, "Darken", R::Worker, E::Standard, ":/icons/darken"},
    {32811, "More Contrast", R::Worker, E::Standard, ":/icons/more-contrast"},
    {32900, "Less Contrast", R::Worker, E::Standard, ":/icons/less-contrast"},
    {32999, "More Saturation (hsl)", R::Worker, E::Standard, ":/icons/saturation-hsl"},
    {33000, "More Saturation (yuv)", R::Worker, E::Standard, ":/icons/saturation-yuv"},
    {33001, "Less Saturation", R::Worker, E::Standard, ":/icons/less-saturation"},
    {32795, "Decrease Bpp...", R::Worker, E::Standard, ":/icons/decrease-bpp"},
    {32796, "Increase Bpp...", R::Worker, E::Standard, ":/icons/increase-bpp"},
    {32940, "Count Colors ...", R::Show, E::Standard},
    {32877, "Palette", R::InPlace, E::Palette, ":/icons/palette"},
    {32889, "Stretch0 (luminance)", R::Worker, E::Standard},
    {32911, "Stretch1 (linked)", R::Worker, E::Standard},
    {32912, "Stretch2 (independent)", R::Worker, E::Standard},
    {33020, "Stretch0 Tresh.=0.5%", R::Worker, E::Standard},
    {33021, "Stretch1 Tresh.=0.5%", R::Worker, E::Standard},
    {33022, "Stretch2 Tresh.=0.5%", R::Worker, E::Standard},
    {32890, "Equalize", R::Worker, E::Standard},
    {32891, "Normalize", R::Worker, E::Standard},
    {33009, "Full Saturation", R::Worker, E::Standard},
    {33010, "Half Saturation", R::Worker, E::Standard},
    {32894, "Log", R::Worker, E::Standard},
    {32895, "Root", R::Worker, E::Standard},
    // Filters
    {32813, "Blur", R::Worker, E::Standard},
    {32814, "Soften", R::Worker, E::Standard, ":/icons/soften"},
    {32896, "Gaussian 3x3", R::Worker, E::Standard, ":/icons/gaussian"},
    {32897, "Gaussian 5x5", R::Worker, E::Standard},
    {32815, "Sharpen", R::Worker, E::Standard, ":/icons/sharpen"},
    {32816, "Edge", R::Worker, E::Standard},
    {32812, "Emboss", R::Worker, E::Standard},
    {32948, "Custom...", R::Worker, E::Standard},
    {32865, "Add Noise", R::Worker, E::Standard},
    {32864, "Median", R::Worker, E::Standard},
    {32936, "Selective Blur", R::Worker, E::Standard, ":/icons/selective-blur"},
    {32932, "Unsharp Mask", R::Worker, E::Standard, ":/icons/unsharp"},
    {32817, "Erode", R::Worker, E::Standard, ":/icons/erode"},
    {32818, "Dilate", R::Worker, E::Standard, ":/icons/dilate"},
    {32898, "Contour", R::Worker, E::Standard},
    {32914, "Edge", R::Worker, E::Standard},
    {32901, "Jitter", R::Worker, E::Standard},
    {32933, "Text Blur", R::Worker, E::Standard},
    {32935, "Blur Selection Border", R::Worker, E::Selection},
    {32934, "Remove Red Eye", R::Worker, E::Selection},
    {32904, "Pinch", R::Worker, E::Standard},
    {32905, "Punch", R::Worker, E::Standard},
    {32906, "Twirl", R::Worker, E::Standard},
    {32907, "Cylinder", R::Worker, E::Standard},
    {32909, "Bathroom", R::Worker, E::Standard},
    {32800, "Split to RGB", R::NewImage, E::Standard},
    {32802, "Split to HSL", R::NewImage, E::Standard},
    {32801, "Split to YUV", R::NewImage, E::Standard},
    {32881, "Split to YIQ", R::NewImage, E::Standard},
    {32882, "Split to XYZ", R::NewImage, E::Standard},
    {32887, "Split to CMYK", R::NewImage, E::Standard},
    {32879, "Combine ...", R::NewImage, E::Standard},
    {32903, "Mix ...", R::NewImage, E::Standard},
    {33034, "Add Shadow...", R::NewImage, E::Standard},
    {32880, "FFT...", R::NewImage, E::Standard},
    {32883, "Repair...", R::InPlace, E::Standard},
    {32918, "JPEG compression ...", R::NewImage, E::Standard},
    {32920, "Graph Data Extraction ...", R::Show, E::Standard},
    // Tools
    {32869, "Move", R::State, E::Standard, ":/icons/move", nullptr, true},
    {32871, "Select", R::State, E::Standard, ":/icons/select", nullptr, true},
    {32874, "Zoom", R::State, E::Standard, ":/icons/zoom-tool", nullptr, true},
    {32916, "Tracker", R::State, E::Standard, ":/icons/tracker", nullptr, true},
    {32886, "Text", R::State, E::Standard, ":/icons/text", nullptr, true},
    {33052, "Float Text", R::State, E::Standard, ":/icons/float-text", nullptr, true},
    {32996, "Flood Fill", R::State, E::Standard, ":/icons/flood-fill", nullptr, true},
    {33037, "Pencil", R::State, E::Standard, ":/icons/pencil", nullptr, true},
    {33038, "Line", R::State, E::Standard, ":/icons/line", nullptr, true},
    {33039, "Dash", R::State, E::Standard, ":/icons/dash", nullptr, true},
    {33041, "Rectangle", R::State, E::Standard, ":/icons/rectangle", nullptr, true},
    {33042, "Fill Rectangle", R::State, E::Standard, ":/icons/fill-rectangle", nullptr, true},
    {33043, "Ellipse", R::State, E::Standard, ":/icons/ellipse", nullptr, true},
    {33044, "Fill Ellipse", R::State, E::Standard, ":/icons/fill-ellipse", nullptr, true},
    {33048, "Circle", R::State, E::Standard, ":/icons/circle", nullptr, true},
    {33053, "Pick", R::State, E::Standard, ":/icons/pick", nullptr, true},
    {33045, "Line Width 1", R::State, E::Standard, ":/icons/width-1", nullptr, true},
    {33046, "Line Width 5", R::State, E::Standard, ":/icons/width-5", nullptr, true},
    {33035, "Color Pane", R::State, E::Always},
    // Window
    {57648, "&New Window", R::Program, E::ActiveDocument, "window-new"},
    {57650, "&Cascade", R::Program, E::ActiveDocument},
    {57651, "&Tile", R::Program, E::ActiveDocument},
    {57649, "&Arrange Icons", R::Program, E::ActiveDocument},
    {32791, "Close All", R::Program, E::Always, "window-close"},
    // Help
    {57664, "&About Ravlo...", R::Program, E::Always, "help-about"},
};

constexpr int kToolBar128[] = {57600, 57601, 57603, 57607, 32825, 0,     57634, 33051, 57637, 0,     57643, 57644,
                               0,     32786, 32788, 32787, 0,     33029, 33030, 0,     32869, 32871, 32916, 32874,
                               32886, 33052, 32996, 0,     32997, 0,     32876, 32877, 32797, 0,     57664};
constexpr int kToolBar171[] = {32774, 32775, 32855, 32856, 32779, 32794, 0,     32777, 32778, 32799, 32795,
                               32796, 0,     32809, 32810, 32811, 32900, 0,     32999, 33000, 33001, 0,
                               32808, 32863, 0,     32814, 32896, 32815, 32936, 32932, 32817, 32818};
constexpr int kToolBar178[] = {33037, 33038, 33039, 33041, 33042, 33043, 33044, 33048, 0, 33053, 33045, 33046};
constexpr int kToolBar176[] = {33035};

MenuItem item(int id) { return {MenuItem::Item, id, nullptr, {}}; }
MenuItem sep() { return {MenuItem::Separator, 0, nullptr, {}}; }
MenuItem popup(const char* title, std::vector<MenuItem> children) {
    return {MenuItem::Popup, 0, title, std::move(children)};
}
std::vector<MenuItem> items(std::initializer_list<int> ids) {
    std::vector<MenuItem> out;
    for (int id : ids) out.push_back(id ? item(id) : sep());
    return out;
}

MenuItem viewMenu(bool withDocument) {
    std::vector<MenuItem> v = items({59392, 33057, 33055, 33054, 33056, 32876});
    if (withDocument) {
        auto zoom = items({0, 32786, 32787, 32788, 32771, 32919, 0, 33029, 33030, 33033});
        v.insert(v.end(), zoom.begin(), zoom.end());
    }
    v.push_back(sep());
    v.push_back(item(32872));
    v.push_back(popup("Menu &Style", items({32846, 32847})));
    return popup("&View", std::move(v));
}

std::vector<MenuItem> buildNoDocumentMenu() {
    std::vector<MenuItem> file = items({57600, 57601, 0, 57637, 32789, 0, 32824, 32825, 0, 57606, 0});
    file.push_back({MenuItem::RecentFiles, 0, nullptr, {}});
    file.push_back(sep());
    file.push_back(item(57665));
    return {popup("&File", std::move(file)), viewMenu(false), popup("&Help", items({32797, 0, 57664}))};
}

std::vector<MenuItem> buildDocumentMenu() {
    std::vector<MenuItem> file = items({57600, 57601, 57602, 57603, 57604, 0, 57607, 57606, 0});
    file.push_back({MenuItem::RecentFiles, 0, nullptr, {}});
    file.push_back(sep());
    file.push_back(item(57665));
    std::vector<MenuItem> edit = items({57643, 57644, 0, 57634, 57637, 33051, 32776, 0, 32789, 32824, 32825});
    std::vector<MenuItem> image = items({33050, 0, 32772, 32774, 32775, 32855, 32856, 32779, 32794, 32993, 32915,
                                         0, 32848, 32997, 0});
    image.push_back(popup("&Transparency", items({32792, 32793, 32937})));
    image.push_back(popup("&Alpha Channel", items({32851, 32850, 32885, 32854, 32852, 32853, 32888})));
    image.push_back(sep());
    image.push_back(item(32797));
    std::vector<MenuItem> colors = items({32777, 32778, 32798, 32799, 33026, 32808, 32863, 32803, 0, 32809, 32810,
                                          32811, 32900, 32999, 33000, 33001, 0, 32795, 32796, 32940, 32877, 0});
    colors.push_back(popup("&Histogram", items({32889, 32911, 32912, 33020, 33021, 33022, 0, 32890, 32891, 33009,
                                                33010, 32894, 32895})));
    std::vector<MenuItem> filters = items({32813, 32814, 32896, 32897, 32815, 32816, 32812, 32948, 0, 32865, 32864,
                                           32936, 32932, 32817, 32818, 32898, 32914, 32901, 32933, 32935, 32934, 0});
    filters.push_back(popup("&Distort", items({32904, 32905, 32906, 32907, 32909})));
    filters.push_back(popup("&Channels", items({32800, 32802, 32801, 32881, 32882, 32887, 0, 32879})));
    auto more = items({32903, 33034, 32880, 32883, 32918, 0, 32920});
    filters.insert(filters.end(), more.begin(), more.end());
    std::vector<MenuItem> tools = items({32869, 32871, 32916, 32874, 32886, 33052, 32996, 0, 33037, 33038, 33039,
                                         33041, 33042, 33043, 33044, 33048, 33053, 0, 33045, 33046});
    std::vector<MenuItem> window = items({57648, 57650, 57651, 57649, 32791});
    window.push_back({MenuItem::WindowList, 0, nullptr, {}});
    return {popup("&File", std::move(file)),       popup("&Edit", std::move(edit)),
            viewMenu(true),                        popup("&Image", std::move(image)),
            popup("&Colors", std::move(colors)),   popup("Fi&lters", std::move(filters)),
            popup("&Tools", std::move(tools)),     popup("&Window", std::move(window)),
            popup("&Help", items({57664}))};
}

}  // namespace

std::span<const Command> commandTable() { return kCommands; }

const Command* findCommand(int id) {
    for (const Command& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

std::string plainCaption(std::string_view caption) {
    std::string out;
    for (char ch : caption) {
        if (ch == '\t') break;
        if (ch != '&') out += ch;
    }
    return out;
}

std::string_view acceleratorText(std::string_view caption) {
    size_t tab = caption.find('\t');
    return tab == std::string_view::npos ? std::string_view{} : caption.substr(tab + 1);
}

std::span<const int> toolBarCommands(int bar) {
    switch (bar) {
    case 128: return kToolBar128;
    case 171: return kToolBar171;
    case 178: return kToolBar178;
    case 176: return kToolBar176;
    default: return {};
    }
}

const std::vector<MenuItem>& menuResource(int number) {
    static const std::vector<MenuItem> noDocument = buildNoDocumentMenu();
    static const std::vector<MenuItem> document = buildDocumentMenu();
    static const std::vector<MenuItem> none;
    return number == 128 ? noDocument : number == 129 ? document : none;
}

}  // namespace ravlo
