// Every command of the menus, tool bars and keys by name; the value is its resource number.
// No command number is written anywhere else.
#pragma once

namespace ravlo {

// The numbers are fixed values, neither consecutive nor in ascending order as listed, so a new
// command needs an explicit unused one. None = 0 is no command: the menu and tool bar lists in
// CommandTable.cpp use it as a gap, and findCommand returns null for it.
enum class CommandId : int {
    None = 0,
    // File
    New = 57600, Open = 57601, Close = 57602, Save = 57603, SaveAs = 57604, PrintSetup = 57606, Print = 57607,
    // RecentFile1 has no row in the command table, so findCommand returns null for it; the menus
    // hold a MenuItem::RecentFiles entry instead.
    Exit = 57665, RecentFile1 = 57616,
    // Edit
    Undo = 57643, Redo = 57644, Copy = 57634, Paste = 57637, PasteTo = 33051, Duplicate = 32776,
    Capture = 32789, SelectSource = 32824, Acquire = 32825,
    // View
    ToolBar = 59392, CmdBar = 33057, PaintToolBar = 33055, ColorPaneBar = 33054, StatusBar = 33056,
    Histogram = 32876, ZoomIn = 32786, ZoomOut = 32787, ZoomNormal = 32788, FitToWindow = 33060,
    // Stretch is a mode of the view; Stretch0 to Stretch2Cut further down run the stretch
    // operation on the image.
    Stretch = 32771, Smooth = 32919, FullScreen = 32872, MenuDefault = 32846, MenuXP = 32847,
    PreviousFrame = 33029, NextFrame = 33030, PlayAnimation = 33033,
    // Image
    Recognize = 33050, EllipseTransform = 32772, Mirror = 32774, Flip = 32775, RotateLeft = 32855,
    RotateRight = 32856, Rotate = 32779, Resample = 32794, CanvasSize = 32993, Skew = 32915, Crop = 32848,
    RemoveSelection = 32997, SetTransparency = 32792, RemoveTransparency = 32793, TransparencyMask = 32937,
    Opacity = 32851, AlphaRemove = 32850, AlphaSplit = 32885, AlphaStrip = 32854, AlphaInvert = 32852,
    AlphaPaletteToggle = 32853, AlphaFromLightness = 32888, Options = 32797,
    // Colors
    Negative = 32777, GrayScale = 32778, Dither = 32798, Threshold = 32799, AdaptiveThreshold = 33026,
    Colorize = 32808, Gamma = 32863, PseudoColors = 32803, Lighten = 32809, Darken = 32810,
    MoreContrast = 32811, LessContrast = 32900, MoreSaturationHsl = 32999, MoreSaturationYuv = 33000,
    LessSaturation = 33001, DecreaseBpp = 32795, IncreaseBpp = 32796, CountColors = 32940, Palette = 32877,
    Stretch0 = 32889, Stretch1 = 32911, Stretch2 = 32912, Stretch0Cut = 33020, Stretch1Cut = 33021,
    Stretch2Cut = 33022, Equalize = 32890, Normalize = 32891, FullSaturation = 33009, HalfSaturation = 33010,
    Log = 32894, Root = 32895,
    // Filters
    Blur = 32813, Soften = 32814, Gaussian3 = 32896, Gaussian5 = 32897, Sharpen = 32815, Edge = 32816,
    Emboss = 32812, CustomFilter = 32948, AddNoise = 32865, Median = 32864, SelectiveBlur = 32936,
    // NonLinearEdge and Edge carry the same caption, "Edge", but run different operations, edge=2
    // and edge-kernel, so tell commands apart by id and not by caption.
    UnsharpMask = 32932, Erode = 32817, Dilate = 32818, Contour = 32898, NonLinearEdge = 32914, Jitter = 32901,
    TextBlur = 32933, BlurSelectionBorder = 32935, RemoveRedEye = 32934, Pinch = 32904, Punch = 32905,
    Twirl = 32906, Cylinder = 32907, Bathroom = 32909, SplitRgb = 32800, SplitHsl = 32802, SplitYuv = 32801,
    SplitYiq = 32881, SplitXyz = 32882, SplitCmyk = 32887, Combine = 32879, Mix = 32903, AddShadow = 33034,
    Fft = 32880, Repair = 32883, JpegCompression = 32918, GraphDataExtraction = 32920,
    // Tools
    ToolMove = 32869, ToolSelect = 32871, ToolZoom = 32874, ToolTracker = 32916, ToolText = 32886,
    ToolFloatText = 33052, ToolFloodFill = 32996, ToolPencil = 33037, ToolLine = 33038, ToolDash = 33039,
    ToolRectangle = 33041, ToolFillRectangle = 33042, ToolEllipse = 33043, ToolFillEllipse = 33044,
    // ColorPane is the command on tool bar 176; ColorPaneBar, further up, is an entry of the View
    // menu.
    ToolCircle = 33048, ToolPick = 33053, LineWidth1 = 33045, LineWidth5 = 33046, ColorPane = 33035,
    // Window
    NewWindow = 57648, Cascade = 57650, Tile = 57651, ArrangeIcons = 57649, CloseAll = 32791,
    // Help
    About = 57664,
};

// Turns a name into its number, at compile time if wanted. For the way back use findCommandNumber,
// which returns null for a number without a row; a plain cast would accept one.
constexpr int commandNumber(CommandId id) { return static_cast<int>(id); }

}  // namespace ravlo
