/*
 * Holds the program's commands as one constant table and builds the menus and tool bars from
 * command ids. The lists name a command by its id alone and leave its caption and rule to the
 * table, where findCommand gets them. Small helpers cut a row's texts apart: the caption at its
 * tab, the operation at its equals sign. The menus are built together on the first call of
 * menuResource, while the tool bars are constant arrays; both are handed out by number.
 */
#include "document/core/CommandTable.h"

#include <algorithm>
#include <array>
#include <string>

namespace ravlo {
namespace {

using C = CommandId;
using R = RunMode;
using E = EnableRule;
using O = Owner;

// Rows are filled by position: id, caption, run mode, enabling rule, owner, then optional fields.
// Fields left off at the end take their defaults, so many nullptr and false entries are there to
// reach a later field: Mirror needs nullptr and false before "mirror". A caption may hold a key
// after a tab. The operation text may hold arguments after '=', as in "light=10,0" for Lighten and
// "light=-10,0" for Darken, which share one operation. Ids must stay unique because both lookups
// stop at the first match.
constexpr Command kCommands[] = {
    // File
    {C::New, "&New\tCtrl+N", R::Program, E::Always, O::App, "document-new"},
    {C::Open, "&Open...\tCtrl+O", R::Program, E::Always, O::App, "document-open"},
    {C::Close, "&Close", R::Program, E::ActiveDocument, O::Frame, "document-close"},
    {C::Save, "&Save\tCtrl+S", R::Show, E::Standard, O::Document, "document-save"},
    {C::SaveAs, "Save &As...", R::Show, E::Standard, O::Document, "document-save-as"},
    {C::Print, "&Print...\tCtrl+P", R::Show, E::Standard, O::View, "document-print"},
    {C::PrintSetup, "P&rint Setup...", R::Program, E::Always, O::App, "document-page-setup"},
    {C::Exit, "E&xit", R::Program, E::Always, O::Frame, "application-exit"},
    // Edit
    {C::Undo, "&Undo\tCtrl+Z", R::InPlace, E::Undo, O::Document, "edit-undo", "Alt+Backspace"},
    {C::Redo, "Redo\tCtrl+Y", R::InPlace, E::Redo, O::Document, "edit-redo"},
    {C::Copy, "&Copy\tCtrl+C", R::Show, E::Standard, O::Document, "edit-copy"},
    {C::Paste, "Paste", R::Program, E::Always, O::App, "edit-paste"},
    {C::PasteTo, "&PasteTo\tCtrl+V", R::State, E::Standard, O::View, ":/icons/paste-to"},
    {C::Duplicate, "Duplicate\tCtrl+D", R::NewImage, E::Standard, O::Document, "edit-copy"},
    {C::Capture, "Capture...", R::Program, E::Always, O::App, ":/icons/capture"},
    {C::SelectSource, "Select Source...", R::Program, E::Always, O::App},
    {C::Acquire, "Acquire...", R::Program, E::Always, O::App, "scanner"},
    // View
    {C::ToolBar, "&Tool Bar", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::CmdBar, "C&md Bar", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::PaintToolBar, "&Paint Tool", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::ColorPaneBar, "&Color Pane", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::StatusBar, "&Status Bar", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::Histogram, "Histogram", R::Program, E::Always, O::Frame, ":/icons/histogram", nullptr, true},
    {C::ZoomIn, "Zoom In\t+", R::State, E::ZoomIn, O::View, "zoom-in", "Ctrl++"},
    {C::ZoomOut, "Zoom Out\t-", R::State, E::ZoomOut, O::View, "zoom-out", "Ctrl+-"},
    {C::ZoomNormal, "Normal Viewing (1:1)\t/", R::State, E::ZoomNormal, O::View, "zoom-original"},
    {C::FitToWindow, "Fit to &Window\tF", R::State, E::FitToWindow, O::View, "zoom-fit-best"},
    {C::Stretch, "Str&etch mode", R::State, E::ViewMode, O::View, "zoom-fit-best", nullptr, true},
    {C::Smooth, "Smooth", R::State, E::ViewMode, O::View, nullptr, nullptr, true},
    {C::FullScreen, "Full Screen", R::Program, E::Always, O::Frame, "view-fullscreen", nullptr, true},
    {C::MenuDefault, "Default", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::MenuXP, "XP", R::Program, E::Always, O::Frame, nullptr, nullptr, true},
    {C::PreviousFrame, "Previous Frame", R::State, E::Frames, O::Document, "go-previous", "PgUp"},
    {C::NextFrame, "Next Frame", R::State, E::Frames, O::Document, "go-next", "PgDown"},
    {C::PlayAnimation, "Play Animation", R::State, E::Frames, O::Document, "media-playback-start", nullptr, true},
    // Image
    {C::Recognize, "Recognize", R::Show, E::Standard, O::Document, ":/icons/recognize"},
    {C::EllipseTransform, "&Ellipse transform", R::InPlace, E::Standard, O::Document, nullptr, nullptr, false, "ellipse"},
    {C::Mirror, "Mirror", R::Worker, E::Standard, O::Document, "object-flip-horizontal", nullptr, false, "mirror"},
    {C::Flip, "Flip", R::Worker, E::Standard, O::Document, "object-flip-vertical", nullptr, false, "flip"},
    {C::RotateLeft, "Rotate Left", R::Worker, E::Standard, O::Document, "object-rotate-left", nullptr, false, "rotate-left"},
    {C::RotateRight, "Rotate Right", R::Worker, E::Standard, O::Document, "object-rotate-right", nullptr, false, "rotate-right"},
    {C::Rotate, "Rotate...", R::Worker, E::Standard, O::Document, ":/icons/rotate", nullptr, false, "rotate", 132},
    {C::Resample, "Resample...", R::Worker, E::Standard, O::Document, ":/icons/resample", nullptr, false, "resample", 139},
    {C::CanvasSize, "Canvas Size...", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "expand", 173},
    {C::Skew, "Skew...", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "skew", 167},
    {C::Crop, "Crop", R::InPlace, E::Selection, O::Document, ":/icons/crop"},
    {C::RemoveSelection, "Remove Selection", R::State, E::Selection, O::Document, "edit-select-none"},
    {C::SetTransparency, "Set Transparency... (click)", R::State, E::Standard, O::Document},
    {C::RemoveTransparency, "Remove Transparency", R::InPlace, E::TransIndex, O::Document},
    {C::TransparencyMask, "Get Transparency Mask", R::NewImage, E::TransIndexOrAlpha, O::Document, nullptr, nullptr, false, "transparency-mask"},
    {C::Opacity, "Opacity...", R::InPlace, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 150},
    {C::AlphaRemove, "Remove", R::InPlace, E::Alpha, O::Document, nullptr, nullptr, false, "alpha-delete"},
    {C::AlphaSplit, "Split", R::NewImage, E::Alpha, O::Document, nullptr, nullptr, false, "alpha-split"},
    {C::AlphaStrip, "Strip", R::InPlace, E::AlphaOrAlphaPalette, O::Document, nullptr, nullptr, false, "alpha-strip=FFFFFF"},
    {C::AlphaInvert, "Invert", R::InPlace, E::Alpha, O::Document, nullptr, nullptr, false, "alpha-invert"},
    {C::AlphaPaletteToggle, "Toggle Alpha Palette ", R::InPlace, E::AlphaPalette, O::Document, nullptr, nullptr, false, "alpha-palette"},
    {C::AlphaFromLightness, "Create from lightness", R::InPlaceNoUndo, E::Standard, O::Document, nullptr, nullptr, false, "alpha-from-lightness"},
    {C::Options, "Options...", R::Show, E::Always, O::Document, "preferences-system", nullptr, false, nullptr, 145},
    // Colors
    {C::Negative, "Negative", R::Worker, E::Standard, O::Document, ":/icons/negative", nullptr, false, "negative"},
    {C::GrayScale, "Gray Scale", R::Worker, E::Standard, O::Document, ":/icons/grayscale", nullptr, false, "grayscale"},
    {C::Dither, "Dither...", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "dither", 147},
    {C::Threshold, "Threshold...", R::Worker, E::Standard, O::Document, ":/icons/threshold", nullptr, false, "threshold", 148},
    {C::AdaptiveThreshold, "Adaptive Threshold", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "adaptive-threshold=0,64,0,0.5"},
    {C::Colorize, "Colorize...", R::Worker, E::Standard, O::Document, ":/icons/colorize", nullptr, false, "colorize", 149},
    {C::Gamma, "Gamma...", R::Worker, E::Standard, O::Document, ":/icons/gamma", nullptr, false, "gamma", 152},
    {C::PseudoColors, "Pseudo Colors", R::InPlace, E::Standard, O::Document, nullptr, nullptr, false, "pseudo-colors"},
    {C::Lighten, "Lighten", R::Worker, E::Standard, O::Document, ":/icons/lighten", nullptr, false, "light=10,0"},
    {C::Darken, "Darken", R::Worker, E::Standard, O::Document, ":/icons/darken", nullptr, false, "light=-10,0"},
    {C::MoreContrast, "More Contrast", R::Worker, E::Standard, O::Document, ":/icons/more-contrast", nullptr, false, "light=0,10"},
    {C::LessContrast, "Less Contrast", R::Worker, E::Standard, O::Document, ":/icons/less-contrast", nullptr, false, "light=0,-10"},
    {C::MoreSaturationHsl, "More Saturation (hsl)", R::Worker, E::Standard, O::Document, ":/icons/saturation-hsl", nullptr, false, "saturate=25,1"},
    {C::MoreSaturationYuv, "More Saturation (yuv)", R::Worker, E::Standard, O::Document, ":/icons/saturation-yuv", nullptr, false, "saturate=25,2"},
    {C::LessSaturation, "Less Saturation", R::Worker, E::Standard, O::Document, ":/icons/less-saturation", nullptr, false, "saturate=-20,2"},
    {C::DecreaseBpp, "Decrease Bpp...", R::Worker, E::Standard, O::Document, ":/icons/decrease-bpp", nullptr, false, "decrease-bpp", 143},
    {C::IncreaseBpp, "Increase Bpp...", R::Worker, E::Standard, O::Document, ":/icons/increase-bpp", nullptr, false, "increase-bpp", 144},
    {C::CountColors, "Count Colors ...", R::Show, E::Standard, O::Document, nullptr, nullptr, false, "count-colors"},
    {C::Palette, "Palette", R::InPlace, E::Palette, O::Document, ":/icons/palette", nullptr, false, nullptr, 158},
    {C::Stretch0, "Stretch0 (luminance)", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "stretch=0,0"},
    {C::Stretch1, "Stretch1 (linked)", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "stretch=1,0"},
    {C::Stretch2, "Stretch2 (independent)", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "stretch=2,0"},
    {C::Stretch0Cut, "Stretch0 Tresh.=0.5%", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "stretch=0,0.005"},
    {C::Stretch1Cut, "Stretch1 Tresh.=0.5%", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "stretch=1,0.005"},
    {C::Stretch2Cut, "Stretch2 Tresh.=0.5%", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "stretch=2,0.005"},
    {C::Equalize, "Equalize", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "equalize"},
    {C::Normalize, "Normalize", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "normalize"},
    {C::FullSaturation, "Full Saturation", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "full-saturation"},
    {C::HalfSaturation, "Half Saturation", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "half-saturation"},
    {C::Log, "Log", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "log"},
    {C::Root, "Root", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "root"},
    // Filters
    {C::Blur, "Blur", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "blur"},
    {C::Soften, "Soften", R::Worker, E::Standard, O::Document, ":/icons/soften", nullptr, false, "soften"},
    {C::Gaussian3, "Gaussian 3x3", R::Worker, E::Standard, O::Document, ":/icons/gaussian", nullptr, false, "gaussian=1"},
    {C::Gaussian5, "Gaussian 5x5", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "gaussian=2"},
    {C::Sharpen, "Sharpen", R::Worker, E::Standard, O::Document, ":/icons/sharpen", nullptr, false, "sharpen"},
    {C::Edge, "Edge", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "edge-kernel"},
    {C::Emboss, "Emboss", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "emboss"},
    {C::CustomFilter, "Custom...", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 170},
    {C::AddNoise, "Add Noise", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "noise=25"},
    {C::Median, "Median", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "median=3"},
    {C::SelectiveBlur, "Selective Blur", R::Worker, E::Standard, O::Document, ":/icons/selective-blur", nullptr, false, "selective-blur=1,25"},
    {C::UnsharpMask, "Unsharp Mask", R::Worker, E::Standard, O::Document, ":/icons/unsharp", nullptr, false, "unsharp=5,0.5,0"},
    {C::Erode, "Erode", R::Worker, E::Standard, O::Document, ":/icons/erode", nullptr, false, "erode=3"},
    {C::Dilate, "Dilate", R::Worker, E::Standard, O::Document, ":/icons/dilate", nullptr, false, "dilate=3"},
    {C::Contour, "Contour", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "contour"},
    {C::NonLinearEdge, "Edge", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "edge=2"},
    {C::Jitter, "Jitter", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "jitter=2"},
    {C::TextBlur, "Text Blur", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "text-blur=100,2,3,1,1"},
    {C::BlurSelectionBorder, "Blur Selection Border", R::Worker, E::Selection, O::Document, nullptr, nullptr, false, "blur-border"},
    {C::RemoveRedEye, "Remove Red Eye", R::Worker, E::Selection, O::Document, nullptr, nullptr, false, "red-eye=0.8"},
    {C::Pinch, "Pinch", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "pinch=0,100"},
    {C::Punch, "Punch", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "punch=0,100"},
    {C::Twirl, "Twirl", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "twirl=0,100"},
    {C::Cylinder, "Cylinder", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "cylinder=0,100"},
    {C::Bathroom, "Bathroom", R::Worker, E::Standard, O::Document, nullptr, nullptr, false, "bathroom=0,1"},
    {C::SplitRgb, "Split to RGB", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, "split=0"},
    {C::SplitHsl, "Split to HSL", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, "split=1"},
    {C::SplitYuv, "Split to YUV", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, "split=2"},
    {C::SplitYiq, "Split to YIQ", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, "split=3"},
    {C::SplitXyz, "Split to XYZ", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, "split=4"},
    {C::SplitCmyk, "Split to CMYK", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, "split=5"},
    {C::Combine, "Combine ...", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 159},
    {C::Mix, "Mix ...", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 165},
    {C::AddShadow, "Add Shadow...", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 175},
    {C::Fft, "FFT...", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 161},
    {C::Repair, "Repair...", R::InPlace, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 162},
    {C::JpegCompression, "JPEG compression ...", R::NewImage, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 168},
    {C::GraphDataExtraction, "Graph Data Extraction ...", R::Show, E::Standard, O::Document, nullptr, nullptr, false, nullptr, 169},
    // Tools
    {C::ToolMove, "Move", R::State, E::Standard, O::View, ":/icons/move", nullptr, true},
    {C::ToolSelect, "Select", R::State, E::Standard, O::View, ":/icons/select", nullptr, true},
    {C::ToolZoom, "Zoom", R::State, E::Standard, O::View, ":/icons/zoom-tool", nullptr, true},
    {C::ToolTracker, "Tracker", R::State, E::Standard, O::View, ":/icons/tracker", nullptr, true},
    {C::ToolText, "Text", R::State, E::Standard, O::View, ":/icons/text", nullptr, true, nullptr, 163},
    {C::ToolFloatText, "Float Text", R::State, E::Standard, O::View, ":/icons/float-text", nullptr, true},
    {C::ToolFloodFill, "Flood Fill", R::State, E::Standard, O::View, ":/icons/flood-fill", nullptr, true},
    {C::ToolPencil, "Pencil", R::State, E::Standard, O::View, ":/icons/pencil", nullptr, true},
    {C::ToolLine, "Line", R::State, E::Standard, O::View, ":/icons/line", nullptr, true},
    {C::ToolDash, "Dash", R::State, E::Standard, O::View, ":/icons/dash", nullptr, true},
    {C::ToolRectangle, "Rectangle", R::State, E::Standard, O::View, ":/icons/rectangle", nullptr, true},
    {C::ToolFillRectangle, "Fill Rectangle", R::State, E::Standard, O::View, ":/icons/fill-rectangle", nullptr, true},
    {C::ToolEllipse, "Ellipse", R::State, E::Standard, O::View, ":/icons/ellipse", nullptr, true},
    {C::ToolFillEllipse, "Fill Ellipse", R::State, E::Standard, O::View, ":/icons/fill-ellipse", nullptr, true},
    {C::ToolCircle, "Circle", R::State, E::Standard, O::View, ":/icons/circle", nullptr, true},
    {C::ToolPick, "Pick", R::State, E::Standard, O::View, ":/icons/pick", nullptr, true},
    {C::LineWidth1, "Line Width 1", R::State, E::Always, O::View, ":/icons/width-1", nullptr, true},
    {C::LineWidth5, "Line Width 5", R::State, E::Always, O::View, ":/icons/width-5", nullptr, true},
    {C::ColorPane, "Color Pane", R::State, E::Always, O::Frame},
    // Window
    {C::NewWindow, "&New Window", R::Program, E::ActiveDocument, O::Frame, "window-new"},
    {C::Cascade, "&Cascade", R::Program, E::ActiveDocument, O::Frame},
    {C::Tile, "&Tile", R::Program, E::ActiveDocument, O::Frame},
    {C::ArrangeIcons, "&Arrange Icons", R::Program, E::ActiveDocument, O::Frame},
    {C::CloseAll, "Close All", R::Program, E::Always, O::App, "window-close"},
    // Help
    {C::About, "&About Ravlo...", R::Program, E::Always, O::App, "help-about"},};

// C::None marks a gap between groups. toolBarCommands passes it on unchanged, and findCommand
// returns null for it, so code that walks a bar has to test for None before it uses the row.
constexpr CommandId kToolBar128[] = {C::New, C::Open, C::Save, C::Print, C::Acquire, C::None,     C::Copy, C::PasteTo, C::Paste, C::None,     C::Undo, C::Redo,
                               C::None,     C::ZoomIn, C::ZoomNormal, C::ZoomOut, C::FitToWindow, C::None,     C::PreviousFrame, C::NextFrame, C::None,     C::ToolMove, C::ToolSelect, C::ToolTracker, C::ToolZoom,
                               C::ToolText, C::ToolFloatText, C::ToolFloodFill, C::None,     C::RemoveSelection, C::None,     C::Histogram, C::Palette, C::Options, C::None,     C::About};
// Several ids here share an operation and differ in its arguments: Lighten, Darken, MoreContrast
// and LessContrast all run light, with 10,0 then -10,0 then 0,10 then 0,-10.
constexpr CommandId kToolBar171[] = {C::Mirror, C::Flip, C::RotateLeft, C::RotateRight, C::Rotate, C::Resample, C::None,     C::Negative, C::GrayScale, C::Threshold, C::DecreaseBpp,
                               C::IncreaseBpp, C::None,     C::Lighten, C::Darken, C::MoreContrast, C::LessContrast, C::None,     C::MoreSaturationHsl, C::MoreSaturationYuv, C::LessSaturation, C::None,
                               C::Colorize, C::Gamma, C::None,     C::Soften, C::Gaussian3, C::Sharpen, C::SelectiveBlur, C::UnsharpMask, C::Erode, C::Dilate};
constexpr CommandId kToolBar178[] = {C::ToolPencil, C::ToolLine, C::ToolDash, C::ToolRectangle, C::ToolFillRectangle, C::ToolEllipse, C::ToolFillEllipse, C::ToolCircle, C::None, C::ToolPick, C::LineWidth1, C::LineWidth5};
constexpr CommandId kToolBar176[] = {C::ColorPane};

// Carries the id and no title: the caption has to be looked up in the table by id, so it is
// written in one place.
MenuItem item(CommandId id) { return {MenuItem::Item, id, nullptr, {}}; }
MenuItem sep() { return {MenuItem::Separator, C::None, nullptr, {}}; }
// Takes the children by value, so a caller can move a finished list in, and the move below passes
// it on without copying the subtree. The title is given here because a popup is not a command and
// has no row in the table.
MenuItem popup(const char* title, std::vector<MenuItem> children) {
    return {MenuItem::Popup, C::None, title, std::move(children)};
}
// Turns a flat list into menu entries in the same order, with None becoming a separator: {New,
// Open, None, Paste} gives two items, a separator and an item. It makes no popups and no special
// entries, so the builders add those with push_back.
std::vector<MenuItem> items(std::initializer_list<CommandId> ids) {
    std::vector<MenuItem> out;
    for (CommandId id : ids) out.push_back(id != C::None ? item(id) : sep());
    return out;
}

// Shared by both menu bars, so that their View menus stay alike. Without a document it has 9
// entries: the first six, a separator, Full Screen and the Menu Style popup. With one it has 20,
// as the zoom list adds 11.
MenuItem viewMenu(bool withDocument) {
    std::vector<MenuItem> v = items({C::ToolBar, C::CmdBar, C::PaintToolBar, C::ColorPaneBar, C::StatusBar, C::Histogram});
    if (withDocument) {
        // Begins with None, so the separator above the zoom commands comes and goes together with
        // them, and no second separator is left when there is no document.
        auto zoom = items({C::None, C::ZoomIn, C::ZoomOut, C::ZoomNormal, C::FitToWindow, C::Stretch, C::Smooth, C::None, C::PreviousFrame, C::NextFrame, C::PlayAnimation});
        v.insert(v.end(), zoom.begin(), zoom.end());
    }
    v.push_back(sep());
    v.push_back(item(C::FullScreen));
    v.push_back(popup("Menu &Style", items({C::MenuDefault, C::MenuXP})));
    return popup("&View", std::move(v));
}

// Menu 128, with File, View and Help. There is no Edit menu, so Paste, Capture, SelectSource and
// Acquire are listed under File; with a document they stand under Edit.
std::vector<MenuItem> buildNoDocumentMenu() {
    std::vector<MenuItem> file = items({C::New, C::Open, C::None, C::Paste, C::Capture, C::None, C::SelectSource, C::Acquire, C::None, C::PrintSetup, C::None});
    // A placeholder with no id and no children: it marks where the recent files belong. The None
    // that ends the list above and the sep() below keep it between two separators.
    file.push_back({MenuItem::RecentFiles, C::None, nullptr, {}});
    file.push_back(sep());
    file.push_back(item(C::Exit));
    // Options stands under Help because this bar has no Image menu to hold it. The elements of a
    // braced list are const, so the vector copies them, subtrees included, in spite of the
    // std::move inside. That happens once, since menuResource keeps the result.
    return {popup("&File", std::move(file)), viewMenu(false), popup("&Help", items({C::Options, C::None, C::About}))};
}

// Menu 129. Each local vector becomes one top-level menu, built from flat lists with popups and
// special entries added between them. It is moved away in the return statement, so nothing may
// read it after that.
std::vector<MenuItem> buildDocumentMenu() {
    std::vector<MenuItem> file = items({C::New, C::Open, C::Close, C::Save, C::SaveAs, C::None, C::Print, C::PrintSetup, C::None});
    file.push_back({MenuItem::RecentFiles, C::None, nullptr, {}});
    file.push_back(sep());
    file.push_back(item(C::Exit));
    // Paste and PasteTo differ in more than name: PasteTo has Ctrl+V and needs a valid image,
    // while Paste has the rule Always and no key in its caption.
    std::vector<MenuItem> edit = items({C::Undo, C::Redo, C::None, C::Copy, C::Paste, C::PasteTo, C::Duplicate, C::None, C::Capture, C::SelectSource, C::Acquire});
    std::vector<MenuItem> image = items({C::Recognize, C::None, C::EllipseTransform, C::Mirror, C::Flip, C::RotateLeft, C::RotateRight, C::Rotate, C::Resample, C::CanvasSize, C::Skew,
                                         C::None, C::Crop, C::RemoveSelection, C::None});
    image.push_back(popup("&Transparency", items({C::SetTransparency, C::RemoveTransparency, C::TransparencyMask})));
    image.push_back(popup("&Alpha Channel", items({C::Opacity, C::AlphaRemove, C::AlphaSplit, C::AlphaStrip, C::AlphaInvert, C::AlphaPaletteToggle, C::AlphaFromLightness})));
    image.push_back(sep());
    image.push_back(item(C::Options));
    std::vector<MenuItem> colors = items({C::Negative, C::GrayScale, C::Dither, C::Threshold, C::AdaptiveThreshold, C::Colorize, C::Gamma, C::PseudoColors, C::None, C::Lighten, C::Darken,
                                          C::MoreContrast, C::LessContrast, C::MoreSaturationHsl, C::MoreSaturationYuv, C::LessSaturation, C::None, C::DecreaseBpp, C::IncreaseBpp, C::CountColors, C::Palette, C::None});
    // Stretch0, Stretch1 and Stretch2 pass 0, 1 or 2 as the first argument and 0 as the second.
    // The three Cut commands pass the same first argument with 0.005, which is the 0.5% of their
    // captions.
    colors.push_back(popup("&Histogram", items({C::Stretch0, C::Stretch1, C::Stretch2, C::Stretch0Cut, C::Stretch1Cut, C::Stretch2Cut, C::None, C::Equalize, C::Normalize, C::FullSaturation,
                                                C::HalfSaturation, C::Log, C::Root})));
    // Gaussian3 and Gaussian5 both run gaussian, with 1 for 3x3 and 2 for 5x5, so the size is
    // twice the argument plus one. BlurSelectionBorder and RemoveRedEye have the rule Selection,
    // unlike the rest of this list, and stay off until the image has a selection.
    std::vector<MenuItem> filters = items({C::Blur, C::Soften, C::Gaussian3, C::Gaussian5, C::Sharpen, C::Edge, C::Emboss, C::CustomFilter, C::None, C::AddNoise, C::Median,
                                           C::SelectiveBlur, C::UnsharpMask, C::Erode, C::Dilate, C::Contour, C::NonLinearEdge, C::Jitter, C::TextBlur, C::BlurSelectionBorder, C::RemoveRedEye, C::None});
    filters.push_back(popup("&Distort", items({C::Pinch, C::Punch, C::Twirl, C::Cylinder, C::Bathroom})));
    // The six splits run one operation, split, with 0 to 5 choosing the colour model in the order
    // listed. Combine has no operation text, so operationName returns an empty view for it.
    filters.push_back(popup("&Channels", items({C::SplitRgb, C::SplitHsl, C::SplitYuv, C::SplitYiq, C::SplitXyz, C::SplitCmyk, C::None, C::Combine})));
    auto more = items({C::Mix, C::AddShadow, C::Fft, C::Repair, C::JpegCompression, C::None, C::GraphDataExtraction});
    filters.insert(filters.end(), more.begin(), more.end());
    // The tools of kToolBar128 and then those of kToolBar178, in the same order as on the bars.
    // Nothing links the lists, so a new tool has to be added by hand to its bar, here and in
    // buildMouseMenu.
    std::vector<MenuItem> tools = items({C::ToolMove, C::ToolSelect, C::ToolTracker, C::ToolZoom, C::ToolText, C::ToolFloatText, C::ToolFloodFill, C::None, C::ToolPencil, C::ToolLine, C::ToolDash,
                                         C::ToolRectangle, C::ToolFillRectangle, C::ToolEllipse, C::ToolFillEllipse, C::ToolCircle, C::ToolPick, C::None, C::LineWidth1, C::LineWidth5});
    std::vector<MenuItem> window = items({C::NewWindow, C::Cascade, C::Tile, C::ArrangeIcons, C::CloseAll});
    // Marks the place of the window list, as RecentFiles does for files. The menu is built once
    // and kept, so it cannot hold the windows themselves.
    window.push_back({MenuItem::WindowList, C::None, nullptr, {}});
    return {popup("&File", std::move(file)),       popup("&Edit", std::move(edit)),
            viewMenu(true),                        popup("&Image", std::move(image)),
            popup("&Colors", std::move(colors)),   popup("Fi&lters", std::move(filters)),
            popup("&Tools", std::move(tools)),     popup("&Window", std::move(window)),
            popup("&Help", items({C::About}))};
}

// The view's context menu ("Mouse RButton"): one popup with the tools and the commands used
// most on a picture.
std::vector<MenuItem> buildMouseMenu() {
    // The result has one top-level popup, so the commands are in the children of its first
    // element. There are 33 of these entries, four of them separators, and no submenus:
    // SetTransparency, which the Image menu keeps inside a popup, is reached directly here.
    return {popup("Mouse RButton",
                  items({C::ToolMove, C::ToolSelect, C::ToolTracker, C::ToolZoom, C::ToolText, C::ToolFloatText, C::ToolFloodFill, C::None,
                         C::ToolPencil, C::ToolLine, C::ToolDash, C::ToolRectangle, C::ToolFillRectangle, C::ToolEllipse, C::ToolFillEllipse,
                         C::ToolCircle, C::ToolPick, C::LineWidth1, C::LineWidth5, C::None, C::Crop, C::RemoveSelection, C::SetTransparency,
                         C::None, C::Undo, C::Redo, C::Copy, C::PasteTo, C::None, C::ZoomIn, C::ZoomOut, C::ZoomNormal, C::FitToWindow}))};
}

}  // namespace

// The span points at the constant array, which lives as long as the program, so it may be kept.
std::span<const Command> commandTable() { return kCommands; }

// Searches row by row and returns a pointer into the table, which stays valid for the whole run
// and must not be freed. Null means the id has no row, as with None and RecentFile1, so the result
// needs a test.
const Command* findCommand(CommandId id) {
    for (const Command& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

// The same search for a plain number, compared as an int so that an unknown one needs no cast to
// CommandId. 32774 gives the row of Mirror; 0 and 57616, the number of RecentFile1, give null.
const Command* findCommandNumber(int number) {
    for (const Command& c : kCommands)
        if (commandNumber(c.id) == number) return &c;
    return nullptr;
}

// Gives the operation without its arguments: "light=10,0" becomes "light". The view points into
// the row's own text and copies nothing.
std::string_view operationName(const Command& command) {
    // Has to come first: building a string_view from a null pointer is undefined, and rows such as
    // Open and Crop have no operation.
    if (!command.operation) return {};
    const std::string_view text = command.operation;
    // Without '=' find returns npos, and substr(0, npos) is the whole text, so "mirror" comes back
    // as it is.
    return text.substr(0, text.find('='));
}

// Strips what is meant for a menu: "&New\tCtrl+N" becomes "New" and "P&rint Setup..." becomes
// "Print Setup...". Dots and spaces are kept, so "Toggle Alpha Palette " still ends in its space.
std::string plainCaption(std::string_view caption) {
    std::string out;
    for (char ch : caption) {
        if (ch == '\t') break;
        if (ch != '&') out += ch;
    }
    return out;
}

// The counterpart of plainCaption: "&Undo\tCtrl+Z" gives "Ctrl+Z" and "Zoom In\t+" gives "+". An
// empty view means no key. The result points into the caller's caption, which must outlive it. A
// second key, such as Alt+Backspace for Undo, is in a field of its own and is not returned.
std::string_view acceleratorText(std::string_view caption) {
    size_t tab = caption.find('\t');
    // tab + 1 is at most the caption's length, so a caption that ends in a tab gives an empty view
    // and substr does not throw.
    return tab == std::string_view::npos ? std::string_view{} : caption.substr(tab + 1);
}

// An unknown number gives an empty span, so a caller may loop over the result without a test. The
// other spans refer to the constant arrays above and stay valid.
std::span<const CommandId> toolBarCommands(int bar) {
    switch (bar) {
    case 128: return kToolBar128;
    case 171: return kToolBar171;
    case 178: return kToolBar178;
    case 176: return kToolBar176;
    default: return {};
    }
}

// The first call builds all the menus, whatever number it asks for; C++ runs the setup of local
// statics once even when threads call together. Later calls return the same vectors, so a caller
// may keep the reference while the program runs.
const std::vector<MenuItem>& menuResource(int number) {
    static const std::vector<MenuItem> noDocument = buildNoDocumentMenu();
    static const std::vector<MenuItem> document = buildDocumentMenu();
    static const std::vector<MenuItem> mouseMenu = buildMouseMenu();
    // A reference needs an object even for an unknown number; this empty vector is that object,
    // where a temporary would dangle.
    static const std::vector<MenuItem> none;
    if (number == 142) return mouseMenu;
    // Menu numbers are separate from tool bar numbers: 128 is the menu without a document here,
    // but kToolBar128 in toolBarCommands.
    return number == 128 ? noDocument : number == 129 ? document : none;
}

}  // namespace ravlo
